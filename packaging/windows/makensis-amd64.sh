#!/bin/sh
# makensis making a 64-bit Unicode installer. CPack splits extra arguments at
# spaces, and "Target amd64-unicode" must reach makensis as one argument.
case "$1" in
  -VERSION|/VERSION) exec makensis "$@" ;;
esac
exec makensis "-XTarget amd64-unicode" "$@"
