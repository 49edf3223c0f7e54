#!/usr/bin/env bash
# The Debian package as a user gets it: installed with apt (which pulls its
# dependencies), used from outside the source tree, then removed without
# leaving a file behind. Run as root (or with sudo available).
#   check_package.sh ondaris_VERSION_ARCH.deb VERSION
set -uo pipefail
deb=$(realpath "$1") version=$2
here=$(cd "$(dirname "$0")" && pwd)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
step() { echo "--- $*"; }

work=$(mktemp -d /tmp/ondaris-package.XXXXXX)
sim=""
cleanup() {
  [ -z "$sim" ] || { kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
mkdir home
export HOME=$work/home XDG_CONFIG_HOME=$work/config
unset ONDARIS_CONFIG_DIR ONDARIS_EXTRA_PORTS

step "apt-get install $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; echo "FAIL: apt-get install"; exit 1; }
mapfile -t owned < <(dpkg -L ondaris)

step "versions"
[ "$(command -v ondaris-cli)" = /usr/bin/ondaris-cli ] || fail "ondaris-cli is not /usr/bin/ondaris-cli"
for program in ondaris-cli ondaris-modem-sim ondaris; do
  out=$("$program" --version 2>&1) && grep -qF "$version" <<<"$out" || fail "$program --version: $out"
done

step "manual pages"
for page in ondaris-cli ondaris-modem-sim ondaris; do
  [ "$(man -w "$page" 2>&1)" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page: $(man -w "$page" 2>&1)"
done

step "bash completion"
# Loaded on demand by bash-completion (which the package recommends), from where it looks.
offered=$(bash -c '
  source /usr/share/bash-completion/bash_completion || exit 1
  _completion_loader ondaris-cli; complete -p ondaris-cli >/dev/null || exit 1
  COMP_WORDS=(ondaris-cli info --model K88); COMP_CWORD=3
  _ondaris_cli ondaris-cli K88 --model; echo "${COMPREPLY[*]}"')
[ "$offered" = "K88-A K88-B K88-T" ] || fail "completion of --model K88 gave '$offered'"

step "ondaris-cli read against the installed simulator"
ondaris-modem-sim --model K88-A --firmware new --link "$work/ttySIM" --no-wire-time >"$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 100); do [ -e "$work/ttySIM" ] && break; sleep 0.1; done
if ondaris-cli read --port "$work/ttySIM" --model K88-A -o "$work/k88a.cfg" >"$work/read.log" 2>&1 &&
  [ -s "$work/k88a.cfg" ] && grep -q deviceMode "$work/read.log"; then
  echo "read $(wc -l <"$work/read.log") lines, saved $(stat -c %s "$work/k88a.cfg") bytes"
else
  fail "ondaris-cli read: $(cat "$work/read.log")"
fi
kill "$sim"; wait "$sim" 2>/dev/null; sim=""

step "the installed window in English, then in Italian"
xvfb() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }
xvfb "$here/window_says.sh" /usr/bin/ondaris "An error occurred" || fail "first start is not in English"
xvfb ondaris lang=it
grep -qx Language=it "$XDG_CONFIG_HOME/ondaris_conf/AppConfig" || fail "lang=it was not stored in the user's settings"
xvfb "$here/window_says.sh" /usr/bin/ondaris "Si è verificato un errore" || fail "the installed window is not in Italian"

step "apt-get remove"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get remove -y -qq ondaris >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get remove"; }
left=()
for path in "${owned[@]}"; do
  # Directories shared with other packages stay; anything of ours must be gone.
  if [ -d "$path" ]; then
    [ -z "$(dpkg -S "$path" 2>/dev/null)" ] && [ -e "$path" ] && left+=("$path")
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done
[ -e /usr/bin/ondaris_conf ] && left+=(/usr/bin/ondaris_conf)
((${#left[@]} == 0)) || fail "left behind after removal: ${left[*]}"

if ((failures)); then
  echo "$failures problem(s)"
  exit 1
fi
echo "package installs, works from outside the source tree and removes cleanly"
