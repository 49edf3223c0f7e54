#!/usr/bin/env bash
# Runs the Windows build's tests under Wine:
#   test-under-wine.sh core WINDOWS_BUILD
#   test-under-wine.sh cli  WINDOWS_BUILD LINUX_BUILD   (ondaris-cli.exe against the Linux simulator)
#   test-under-wine.sh window WINDOWS_BUILD  (the installer run silently into a fresh
#                                            prefix, then the installed window started
#                                            under Xvfb in English and Italian)
#   test-under-wine.sh run  WINDOWS_BUILD PROGRAM.exe [ARGS...]
# Wine maps every /dev/ttyS* (and USB serial device) of the machine to a COM port
# by itself. So Wine runs only inside a private mount namespace in which each of
# them is bound over by /dev/null, and the only COM ports that lead anywhere are
# the simulator's pseudo-terminals mapped below. Wine's crash debugger is off, so
# that a crash fails the test instead of ending with status 0. The Wine prefix is
# the build tree's own (WINDOWS_BUILD/wine-prefix).
set -euo pipefail
if [ "${ONDARIS_WINE_SANDBOX:-}" != 1 ]; then
  exec unshare --mount --propagation private env ONDARIS_WINE_SANDBOX=1 "$0" "$@"
fi
for device in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM* /dev/ttyAMA* /dev/rfcomm*; do
  [ -e "$device" ] || continue
  mount --bind /dev/null "$device"
  # Refuse to go on if the binding did not take.
  [ "$(stat -L -c %t:%T "$device")" = "$(stat -L -c %t:%T /dev/null)" ] || { echo "cannot hide $device" >&2; exit 1; }
done

MODE=$1
WIN=$(cd "$2" && pwd)
shift 2
export WINEPREFIX=$WIN/wine-prefix WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko download prompts in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
export PATH=/usr/lib/wine:$PATH
WINE=wine64

prepare_prefix() {
  if [ ! -f "$WINEPREFIX/.ondaris-ready" ]; then
    mkdir -p "$WINEPREFIX"
    $WINE wineboot --init >/dev/null 2>&1
    $WINE reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >/dev/null
    $WINE reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 0 /f >/dev/null
    wineserver -w
    touch "$WINEPREFIX/.ondaris-ready"
  fi
}

# Maps COMn to a path of this machine (the simulator's pseudo-terminal link).
map_com_port() { # COMn PATH
  $WINE reg add 'HKLM\Software\Wine\Ports' /v "$1" /d "$2" /f >/dev/null
  # The mapping is read when the server starts.
  wineserver -k || true
  wineserver -w || true
}

finish() { wineserver -k >/dev/null 2>&1 || true; }
trap finish EXIT

prepare_prefix
case $MODE in
  core)
    # A test program that dies half-way (a stack overflow, say) may still end
    # with status 0 under Wine: the run counts only when the test program's own
    # summary says that every test it lists ran, and that none failed.
    tests="$WIN/tests/core/core_tests.exe"
    expected=$($WINE "$tests" --gtest_list_tests "$@" | tr -d '\r' | grep -c '^  ' || true)
    log=$(mktemp)
    status=0
    $WINE "$tests" --gtest_brief=1 "$@" | tee "$log" || status=$?
    summary=$(tr -d '\r' <"$log" | grep -E '^\[==========\] [0-9]+ tests? from [0-9]+ test suites? ran' || true)
    if ! grep -qE "^\[==========\] $expected tests? from" <<<"$summary"; then
      echo "core_tests.exe ended before its end: $expected tests listed, summary: '${summary:-none}'" >&2
      status=1
    elif tr -d '\r' <"$log" | grep -q '^\[  FAILED  \]'; then
      status=1
    fi
    rm -f "$log"
    exit "$status"
    ;;
  cli)
    LIN=$(cd "$1" && pwd)
    ONDARIS_WINE=$WINE ONDARIS_CLI_EXE="$WIN/cli/ondaris-cli.exe" ONDARIS_CLI_LINUX="$LIN/cli/ondaris-cli" \
      ONDARIS_SIM="$LIN/tools/modem-sim/ondaris-modem-sim" \
      bash "$(dirname "$0")/cli-end-to-end.sh"
    ;;
  window)
    installer=$(ls "$WIN"/package/Ondaris-*-win64.exe | head -1)
    export WINEPREFIX=$WIN/wine-prefix-installed
    rm -rf "$WINEPREFIX"
    prepare_prefix
    $WINE "$installer" /S
    wineserver -w
    installed="$WINEPREFIX/drive_c/Program Files/Ondaris"
    for file in bin/ondaris.exe bin/ondaris-cli.exe share/ondaris/locale/it/LC_MESSAGES/I18Nwxapp.mo Uninstall.exe; do
      [ -f "$installed/$file" ] || { echo "the installer left no $file"; ls -R "$installed" >&2; exit 1; }
    done
    ls "$WINEPREFIX"/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Ondaris/*.lnk >/dev/null ||
      { echo "the installer made no Start-menu entry"; exit 1; }
    [ ! -e "$installed/bin/portable" ] || { echo "the installed program is marked portable"; exit 1; }
    echo "installed: $installer"
    program="$WIN/installed-ondaris.sh"
    # What Wine and the program say goes to window.log (debug strings: wx's assertions).
    printf '#!/bin/sh\nWINEDEBUG=+debugstr exec %s "%s" "$@" 2>>"%s"\n' "$WINE" "$installed/bin/ondaris.exe" \
      "$WIN/window.log" >"$program"
    chmod +x "$program"
    says="$(cd "$(dirname "$0")/../.." && pwd)/packaging/window_says.sh"
    xvfb-run -a -s "-screen 0 1280x1024x24" "$says" "$program" "An error occurred"
    xvfb-run -a -s "-screen 0 1280x1024x24" "$program" lang=it
    xvfb-run -a -s "-screen 0 1280x1024x24" "$says" "$program" "Si è verificato un errore"
    # The settings went where an installed program keeps them.
    ls "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/ondaris_conf/* >/dev/null ||
      { echo "no settings in %APPDATA%\\ondaris_conf"; exit 1; }
    $WINE "$installed/Uninstall.exe" /S
    wineserver -w
    [ ! -e "$installed/bin/ondaris.exe" ] || { echo "the uninstaller left the program"; exit 1; }
    echo "uninstalled"
    ;;
  run)
    $WINE "$@"
    ;;
  *) echo "unknown mode $MODE" >&2; exit 2 ;;
esac
