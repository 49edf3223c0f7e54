#!/usr/bin/env bash
# The two Debian packages as a user gets them: ondaris-cli alone first (it must
# need no wx or GTK library, neither directly nor through what it pulls), then
# the window, each installed with apt (which pulls their dependencies), used
# from outside the source tree, then removed without leaving a file behind.
# Run as root (or with sudo available).
#   check_package.sh ondaris-cli_VERSION_ARCH.deb ondaris_VERSION_ARCH.deb VERSION
set -uo pipefail
cli_deb=$(realpath "$1") gui_deb=$(realpath "$2") version=$3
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
mkdir home examples
export HOME=$work/home XDG_CONFIG_HOME=$work/config
unset ONDARIS_CONFIG_DIR ONDARIS_EXTRA_PORTS
toolkit='^(libwx|libgtk|libgdk)'
install_package() {
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$1" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; echo "FAIL: apt-get install $(basename "$1")"; return 1; }
}

# A run that stopped half-way left them installed: start from neither.
for package in ondaris ondaris-cli; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get remove -y -qq -o DPkg::Lock::Timeout=300 "$package" >/dev/null 2>&1
  fi
done

step "what the packages depend on"
gui_depends=$(dpkg-deb -f "$gui_deb" Depends)
grep -qF "ondaris-cli (= $version)" <<<"$gui_depends" || fail "ondaris does not depend on ondaris-cli (= $version): $gui_depends"
cli_depends=$(dpkg-deb -f "$cli_deb" Depends)
mapfile -t cli_needs < <(tr ',' '\n' <<<"$cli_depends" | sed 's/(.*)//; s/|.*//; s/ //g' | grep .)
direct=$(printf '%s\n' "${cli_needs[@]}" | grep -E "$toolkit")
[ -z "$direct" ] || fail "ondaris-cli depends on the toolkit: $direct"
# Everything those dependencies pull in their turn, as apt would on a bare system
# (this machine has them installed already, so an installation alone shows nothing).
pulled=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
  --no-enhances "${cli_needs[@]}" 2>/dev/null | grep -v '^ ' | sort -u)
[ -n "$pulled" ] || fail "apt-cache could not resolve the dependencies of ondaris-cli: ${cli_needs[*]}"
through=$(grep -E "$toolkit" <<<"$pulled")
[ -z "$through" ] || fail "ondaris-cli pulls the toolkit through its dependencies: $(echo $through)"
echo "ondaris-cli: $(wc -l <<<"$pulled") packages in its dependency closure, none of wx or GTK"
# What apt would install here for it alone.
$SUDO apt-get install --simulate -o DPkg::Lock::Timeout=300 "$cli_deb" >"$work/simulate.log" 2>&1 ||
  { cat "$work/simulate.log"; fail "apt-get install --simulate $(basename "$cli_deb")"; }
simulated=$(sed -n 's/^Inst \([^ ]*\).*/\1/p' "$work/simulate.log" | grep -E "$toolkit")
[ -z "$simulated" ] || fail "installing ondaris-cli would install: $(echo $simulated)"

step "apt-get install $(basename "$cli_deb") alone"
install_package "$cli_deb" || exit 1
mapfile -t owned_cli < <(dpkg -L ondaris-cli)
dpkg-query -W -f='${Status}' ondaris 2>/dev/null | grep -q 'install ok installed' && fail "the window came with ondaris-cli"

step "ondaris-cli: versions"
[ "$(command -v ondaris-cli)" = /usr/bin/ondaris-cli ] || fail "ondaris-cli is not /usr/bin/ondaris-cli"
for program in ondaris-cli ondaris-modem-sim; do
  out=$("$program" --version 2>&1) && grep -qF "$version" <<<"$out" || fail "$program --version: $out"
done

step "ondaris-cli: manual pages"
for page in ondaris-cli ondaris-modem-sim; do
  [ "$(man -w "$page" 2>&1)" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page: $(man -w "$page" 2>&1)"
done

step "ondaris-cli: bash completion"
# Typed: the first three letters of the last model the help names; offered:
# every model that starts so.
models=$(ondaris-cli --help | grep -E '^ +(-m, )?--model CODE' | grep -oE '\b[A-Z][A-Z0-9]*-[A-Z0-9]+\b')
typed=$(tail -n1 <<<"$models" | cut -c1-3)
expected=$(grep "^$typed" <<<"$models" | tr '\n' ' ')
# Loaded on demand by bash-completion (which the package recommends), from where it looks.
offered=$(bash -c '
  source /usr/share/bash-completion/bash_completion || exit 1
  _completion_loader ondaris-cli; complete -p ondaris-cli >/dev/null || exit 1
  COMP_WORDS=(ondaris-cli info --model "$1"); COMP_CWORD=3
  _ondaris_cli ondaris-cli "$1" --model; echo "${COMPREPLY[*]}"' _ "$typed")
[ -n "$typed" ] && [ "$offered" = "${expected% }" ] ||
  fail "completion of --model $typed gave '$offered', not '${expected% }'"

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

step "apt-get install $(basename "$gui_deb") (the window)"
install_package "$gui_deb" || exit 1
mapfile -t owned_gui < <(dpkg -L ondaris)
out=$(ondaris --version 2>&1) && grep -qF "$version" <<<"$out" || fail "ondaris --version: $out"
[ "$(man -w ondaris 2>&1)" = /usr/share/man/man1/ondaris.1.gz ] || fail "man -w ondaris: $(man -w ondaris 2>&1)"
# The file type reached the system's database (shared-mime-info's trigger).
[ -e /usr/share/mime/application/x-ondaris-configuration.xml ] ||
  fail "the system's MIME database does not know application/x-ondaris-configuration"
cp "$here/../examples/k88a.cfg" "$here/../examples/plant.cfg" "$work/examples/"
for file in k88a.cfg plant.cfg; do
  type=$(gio info -a standard::content-type "$work/examples/$file" 2>/dev/null | sed -n 's/^ *standard::content-type: //p')
  [ "$type" = application/x-ondaris-configuration ] || fail "the system takes $file for '$type'"
done

step "the installed window in English, then in Italian"
xvfb() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }
xvfb "$here/window_says.sh" /usr/bin/ondaris "An error occurred" || fail "first start is not in English"
xvfb ondaris lang=it
grep -qx Language=it "$XDG_CONFIG_HOME/ondaris_conf/AppConfig" || fail "lang=it was not stored in the user's settings"
xvfb "$here/window_says.sh" /usr/bin/ondaris "Si è verificato un errore" || fail "the installed window is not in Italian"

step "the installed desktop entry opens a file"
xvfb "$here/check_desktop_entry.sh" /usr/bin /usr/share/applications/com.velnora.ondaris.desktop \
  /usr/share/mime/packages/com.velnora.ondaris.xml "$work" || fail "the installed desktop entry"

step "apt-get remove ondaris, then ondaris-cli"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get remove -y -qq -o DPkg::Lock::Timeout=300 ondaris >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get remove ondaris"; }
[ -x /usr/bin/ondaris-cli ] || fail "removing the window took ondaris-cli with it"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get remove -y -qq -o DPkg::Lock::Timeout=300 ondaris-cli >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get remove ondaris-cli"; }
left=()
for path in "${owned_cli[@]}" "${owned_gui[@]}"; do
  # Directories shared with other packages stay; anything of ours must be gone.
  if [ -d "$path" ]; then
    [ -z "$(dpkg -S "$path" 2>/dev/null)" ] && [ -e "$path" ] && left+=("$path")
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done
[ -e /usr/bin/ondaris_conf ] && left+=(/usr/bin/ondaris_conf)
[ -e /usr/share/mime/application/x-ondaris-configuration.xml ] && left+=("the file type in the MIME database")
((${#left[@]} == 0)) || fail "left behind after removal: ${left[*]}"

if ((failures)); then
  echo "$failures problem(s)"
  exit 1
fi
echo "both packages install, work from outside the source tree and remove cleanly; ondaris-cli needs no toolkit"
