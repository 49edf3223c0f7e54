#!/usr/bin/env bash
# The install tree of a build: `cmake --install` into a temporary prefix gives
# exactly the expected files, the desktop entry, AppStream data and manual pages
# pass their validators, and after the prefix is moved elsewhere the programs
# still answer --version, the window still finds its Italian catalogue (from
# its own location, not the working directory), starts in English, and keeps
# its settings in the user's configuration directory, not in the prefix.
#   check_install_tree.sh BUILD_DIR VERSION GUI(ON|OFF) SOURCE_DIR
set -uo pipefail
build=$1 version=$2 gui=$3 source=$4
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
need() { command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (scripts/install-deps.sh installs it)"; exit 1; }; }
if [ "$gui" = ON ]; then
  need desktop-file-validate
  need appstreamcli
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/first" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
# The command-line package alone: nothing of the window.
cmake --install "$build" --prefix "$work/cli" --component cli >/dev/null || { echo "FAIL: cmake --install --component cli"; exit 1; }
cli_files=$(cd "$work/cli" && find . -type f | sed 's|^\./||' | sort)
[ "$cli_files" = "$(printf '%s\n' bin/ondaris-cli bin/ondaris-modem-sim share/bash-completion/completions/ondaris-cli \
  share/doc/ondaris-cli/changelog.gz share/doc/ondaris-cli/copyright \
  share/man/man1/ondaris-cli.1.gz share/man/man1/ondaris-modem-sim.1.gz | sort)" ] ||
  fail "the cli component holds: $cli_files"

expected=(
  bin/ondaris-cli bin/ondaris-modem-sim
  share/bash-completion/completions/ondaris-cli
  share/doc/ondaris-cli/changelog.gz share/doc/ondaris-cli/copyright
  share/man/man1/ondaris-cli.1.gz share/man/man1/ondaris-modem-sim.1.gz
)
if [ "$gui" = ON ]; then
  expected+=(
    bin/ondaris share/man/man1/ondaris.1.gz
    share/doc/ondaris/changelog.gz share/doc/ondaris/copyright
    share/ondaris/locale/it/LC_MESSAGES/I18Nwxapp.mo
    share/applications/com.velnora.ondaris.desktop
    share/mime/packages/com.velnora.ondaris.xml
    share/metainfo/com.velnora.ondaris.metainfo.xml
    share/icons/hicolor/48x48/apps/ondaris.png
    share/icons/hicolor/128x128/apps/ondaris.png
    share/icons/hicolor/256x256/apps/ondaris.png
    share/ondaris/manual/manual.html share/ondaris/manual/manual.it.html
  )
  # The manual's pictures, every one of the sources.
  for image in "$source"/docs/manual/images/*.png; do
    expected+=("share/ondaris/manual/images/$(basename "$image")")
  done
fi
actual=$(cd "$work/first" && find . -type f -o -type l | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || fail "install tree differs from the expected one:
$(diff <(echo "$wanted") <(echo "$actual"))"

for page in "$work"/first/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# The simulator's manual page describes every option its usage lists.
sim_help=$("$work/first/bin/ondaris-modem-sim" --help)
sim_page=$(zcat "$work/first/share/man/man1/ondaris-modem-sim.1.gz")
for option in $(grep -E '^ +-' <<<"$sim_help" | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
  grep -qF -- "${option//-/\\-}" <<<"$sim_page" || fail "ondaris-modem-sim.1 does not describe $option"
done

if [ "$gui" = ON ]; then
  desktop-file-validate "$work/first/share/applications/com.velnora.ondaris.desktop" ||
    fail "desktop-file-validate"
  appstreamcli validate --no-net --pedantic "$work/first/share/metainfo/com.velnora.ondaris.metainfo.xml" ||
    fail "appstreamcli validate"
  xmllint --noout "$work/first/share/mime/packages/com.velnora.ondaris.xml" || fail "the file type is not well-formed XML"
  for size in 48 128 256; do
    # Width and height of a PNG are the two big-endian words after its IHDR tag.
    read -r w h < <(od -An -tu1 -j16 -N8 "$work/first/share/icons/hicolor/${size}x${size}/apps/ondaris.png" |
      awk '{print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8}')
    [ "$w $h" = "$size $size" ] || fail "the ${size}x${size} icon is $w x $h"
  done
fi

# --- a moved prefix, run from a folder without a "locale" of its own ---------
mv "$work/first" "$work/moved"
prefix=$work/moved
mkdir -p "$work/elsewhere" "$work/home"
cd "$work/elsewhere" || exit 1
export HOME=$work/home XDG_CONFIG_HOME=$work/config
unset ONDARIS_CONFIG_DIR ONDARIS_EXTRA_PORTS
before=$(find "$prefix" | sort)

[ "$("$prefix/bin/ondaris-modem-sim" --version)" = "ondaris-modem-sim $version" ] || fail "ondaris-modem-sim --version"
[ "$("$prefix/bin/ondaris-cli" --version)" = "ondaris-cli $version" ] || fail "ondaris-cli --version"

if [ "$gui" = ON ]; then
  [ "$(env -u DISPLAY "$prefix/bin/ondaris" --version)" = "ondaris $version" ] ||
    fail "ondaris --version (without a display)"
  if [ -z "${DISPLAY:-}" ]; then
    fail "no X display for the window (run under xvfb-run)"
  else
    settings=$XDG_CONFIG_HOME/ondaris_conf/AppConfig
    "$here/window_says.sh" "$prefix/bin/ondaris" "An error occurred" || fail "first start is not in English"
    grep -qx 'Language=en' "$settings" 2>/dev/null || fail "first start did not write Language=en to $settings"
    "$prefix/bin/ondaris" lang=it
    grep -qx 'Language=it' "$settings" 2>/dev/null || fail "lang=it did not store Language=it in $settings"
    if locale -a 2>/dev/null | grep -qi '^it_IT\.utf-\?8$'; then
      "$here/window_says.sh" "$prefix/bin/ondaris" "Si è verificato un errore" ||
        fail "the moved installation does not show Italian"
    else
      echo "note: the system has no it_IT.UTF-8 locale, the Italian window was not checked"
    fi
    "$here/check_desktop_entry.sh" "$prefix/bin" "$prefix/share/applications/com.velnora.ondaris.desktop" \
      "$prefix/share/mime/packages/com.velnora.ondaris.xml" "$source" || fail "the installed desktop entry"
  fi
fi
[ "$(find "$prefix" | sort)" = "$before" ] || fail "the programs wrote into their prefix:
$(diff <(echo "$before") <(find "$prefix" | sort))"

if ((failures)); then
  echo "$failures problem(s)"
  exit 1
fi
echo "install tree complete, valid and relocatable"
