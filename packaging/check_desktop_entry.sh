#!/usr/bin/env bash
# The window as the desktop starts it: --help and --version answer on stdout
# without a display; the file type claims our single-radio and project files
# and leaves another program's .cfg alone; the desktop entry's Exec line with
# a file (a double-click in a file manager) opens the window with that file
# loaded, and with a file that cannot be used still opens it, with File >
# Open's error box. Needs an X display.
#   check_desktop_entry.sh BIN_DIR DESKTOP_ENTRY MIME_XML SOURCE_DIR
set -uo pipefail
bin=$1 entry=$2 mime=$3 source=$4
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ONDARIS_CONFIG_DIR=$work/settings
single=$source/examples/k88a.cfg project=$source/examples/plant.cfg

# --- --help and --version: stdout, status 0, nothing on stderr, no display ---
for option in --help --version; do
  out=$(env -u DISPLAY "$bin/ondaris" "$option" 2>"$work/err") || fail "ondaris $option ended with status $?"
  [ -s "$work/err" ] && fail "ondaris $option wrote to stderr: $(cat "$work/err")"
  case $option in
    --help) grep -q '^Usage: ondaris ' <<<"$out" && grep -q 'FILE' <<<"$out" && grep -q 'lang=CODE' <<<"$out" ||
      fail "ondaris --help printed: $out" ;;
    --version) grep -qE '^ondaris [0-9]' <<<"$out" || fail "ondaris --version printed: $out" ;;
  esac
done
[ -e "$work/settings" ] && fail "--help or --version made the settings directory"

# --- the file type, as GIO (the file managers' library) tells it -------------
if command -v update-mime-database >/dev/null && command -v gio >/dev/null; then
  mkdir -p "$work/share/mime/packages" "$work/files"
  cp /usr/share/mime/packages/freedesktop.org.xml "$mime" "$work/share/mime/packages/"
  update-mime-database "$work/share/mime" 2>/dev/null || fail "update-mime-database refused $(basename "$mime")"
  cp "$single" "$work/files/radio.cfg"
  cp "$project" "$work/files/project.cfg"
  cp "$single" "$work/files/renamed.bin"
  printf '[network]\nport=8080\n' >"$work/files/other.cfg"
  printf '\x80\x04\x95\x10\x00\x00\x00\x00\x00\x00\x00}\x94(\x8c\x04name\x94\x8c\x01x\x94u.' >"$work/files/pickle.cfg"
  head -c 256 /dev/zero | tr '\0' '\1' >"$work/files/binary.cfg"
  type_of() {
    XDG_DATA_DIRS=$work/share XDG_DATA_HOME=$work/none gio info -a standard::content-type "$work/files/$1" |
      sed -n 's/^ *standard::content-type: //p'
  }
  ours=application/x-ondaris-configuration
  for file in radio.cfg project.cfg renamed.bin; do
    [ "$(type_of "$file")" = $ours ] || fail "$file is $(type_of "$file"), not $ours"
  done
  for file in other.cfg pickle.cfg binary.cfg; do
    [ "$(type_of "$file")" != $ours ] || fail "another program's $file is claimed as $ours"
  done
  grep -qx "MimeType=$ours;" "$entry" || fail "the desktop entry does not name $ours"
else
  fail "update-mime-database or gio is missing (scripts/install-deps.sh installs them)"
fi

# --- the Exec line with a file ---------------------------------------------
if [ -z "${DISPLAY:-}" ]; then
  fail "no X display for the window (run under xvfb-run)"
else
  printf 'not a configuration' >"$work/bad.cfg"
  # The title names the file opened, then the window's state.
  named() { basename "$1" | sed 's/[].[*^$\\]/\\&/g'; }
  # Relative to where the file manager runs the program, as a user may type it.
  (cd "$(dirname "$single")" && PATH=$bin:$PATH "$here/desktop_opens.sh" "$entry" "$(basename "$single")" \
    "^$(named "$single") - Ondaris 2\\.0 - K88-A \\[") || fail "the Exec line did not open the single radio"
  PATH=$bin:$PATH "$here/desktop_opens.sh" "$entry" "$project" "^$(named "$project") - Ondaris 2\\.0 - K" ||
    fail "the Exec line did not open the project"
  PATH=$bin:$PATH "$here/desktop_opens.sh" "$entry" "$work/bad.cfg" '^Ondaris 2\.0$' 'Error' ||
    fail "a file that cannot be used did not give the window and File > Open's error"
fi

if ((failures)); then
  echo "$failures problem(s)"
  exit 1
fi
echo "the desktop entry opens our files, and only ours are of our type"
