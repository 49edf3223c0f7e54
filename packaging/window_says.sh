#!/usr/bin/env bash
# Starts the window PROGRAM on the current X display, presses Ctrl+S with no
# model chosen (Save asks for a model first) and waits for the error box whose
# title is TITLE: "An error occurred" in English, "Si è verificato un errore"
# with the Italian catalogue. The box is a real top-level window of the
# program, so its title is what the user sees.
#   window_says.sh PROGRAM TITLE
set -euo pipefail
program=$1 title=$2
[ -n "${DISPLAY:-}" ] || { echo "window_says: no X display" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "window_says: xdotool is missing (scripts/install-deps.sh)" >&2; exit 2; }

"$program" & pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null || true' EXIT
main=$(timeout 60 xdotool search --sync --onlyvisible --pid $pid --name '^Ondaris 2\.0' | head -1) || true
if [ -z "$main" ]; then
  echo "window_says: the window of $program did not appear" >&2
  exit 1
fi
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers ctrl+s
if timeout 30 xdotool search --sync --onlyvisible --pid $pid --name "^${title}\$" >/dev/null; then
  echo "window_says: $program shows \"$title\""
  exit 0
fi
echo "window_says: $program did not show \"$title\"; its windows:" >&2
xdotool search --pid $pid --name . getwindowname %@ >&2 || true
exit 1
