#!/usr/bin/env bash
# ondaris-cli.exe under Wine against the Linux simulator, through a Wine COM
# mapping, for both firmware generations; every command is also run with the
# Linux ondaris-cli against the same simulated modem, and the two must end with
# the same status and say the same (port names and the console's CRLF aside).
# Started by test-under-wine.sh, inside its private mount namespace, with
# ONDARIS_WINE, ONDARIS_CLI_EXE, ONDARIS_CLI_LINUX and ONDARIS_SIM set.
set -uo pipefail
[ "${ONDARIS_WINE_SANDBOX:-}" = 1 ] || { echo "run through test-under-wine.sh" >&2; exit 2; }
SRC=$(cd "$(dirname "$0")/../.." && pwd)
T=$(mktemp -d "${TMPDIR:-/tmp}/ondaris-wine-e2e.XXXXXX")
COM=COM7
failures=0
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$T"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

start_sim() { # firmware model [sim options]
  local firmware=$1 model=$2
  shift 2
  [ -n "$sim_pid" ] && { kill "$sim_pid"; wait "$sim_pid" 2>/dev/null; }
  rm -f "$T/modem" "$T/state"
  "$ONDARIS_SIM" --model "$model" --firmware "$firmware" --link "$T/modem" --state "$T/state" "$@" >"$T/sim.log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do [ -e "$T/modem" ] && break; sleep 0.05; done
  [ -e "$T/modem" ] || { fail "the simulator did not start: $(cat "$T/sim.log")"; return 1; }
  # Only this pseudo-terminal becomes a COM port.
  "$ONDARIS_WINE" reg add 'HKLM\Software\Wine\Ports' /v $COM /d "$T/modem" /f >/dev/null
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

# Port names and folders differ by nature; round-trip times are measured.
normalise() {
  sed -e "s#$T/modem#PORT#g" -e "s#$COM#PORT#g" -e "s#$T/win/#DIR/#g" -e "s#$T/lin/#DIR/#g" -e 's/\r$//' \
      -e 's/"roundTrip[A-Za-z0-9]*": *[0-9.]*/"roundTrip": N/g' -e 's#^\(round trip [^:]*:\).*#\1 N#'
}

# win NAME ARGS...: ondaris-cli.exe with PORT replaced by the COM port; its
# status in $T/NAME.status, its output in $T/NAME.out and .err (files in $T/win).
win() {
  local name=$1; shift
  local args=("${@//@PORT@/$COM}")
  args=("${args[@]//@NOPORT@/COM99}")
  args=("${args[@]//@DIR@/$T/win/}")
  (cd "$T/win" && "$ONDARIS_WINE" "$ONDARIS_CLI_EXE" "${args[@]}" >"$T/$name.win.out" 2>"$T/$name.win.err" </dev/null)
  echo $? >"$T/$name.win.status"
}
lin() {
  local name=$1; shift
  local args=("${@//@PORT@/$T/modem}")
  args=("${args[@]//@NOPORT@/$T/no-such-port}")
  args=("${args[@]//@DIR@/$T/lin/}")
  (cd "$T/lin" && "$ONDARIS_CLI_LINUX" "${args[@]}" >"$T/$name.lin.out" 2>"$T/$name.lin.err" </dev/null)
  echo $? >"$T/$name.lin.status"
}

# same NAME EXPECTED_STATUS ARGS...: the command on both systems; same status,
# the expected one, and the same words on stdout and stderr. With STATUS_ONLY=1
# the words are not compared (the system's own reason for a refusal).
same() {
  local name=$1 expected=$2; shift 2
  win "$name" "$@"
  lin "$name" "$@"
  local ws ls; ws=$(cat "$T/$name.win.status"); ls=$(cat "$T/$name.lin.status")
  if [ "$ws" != "$expected" ] || [ "$ls" != "$expected" ]; then
    fail "$name: status Windows $ws, Linux $ls, expected $expected"; sed 's/^/  win: /' "$T/$name.win.err" | head -5; return
  fi
  [ "${STATUS_ONLY:-0}" = 1 ] && { pass "$name (status $expected)"; return; }
  local stream
  for stream in out err; do
    if ! diff <(normalise <"$T/$name.win.$stream") <(normalise <"$T/$name.lin.$stream") >"$T/$name.$stream.diff"; then
      fail "$name: std$stream differs"; head -20 "$T/$name.$stream.diff"; return
    fi
  done
  pass "$name (status $expected)"
}

identical() { # NAME FILE: the file each system wrote, byte for byte
  if cmp -s "$T/win/$2" "$T/lin/$2"; then pass "$1: $2 byte-identical"; else fail "$1: $2 differs between the systems"; fi
}

mkdir -p "$T/win" "$T/lin"

# --- new firmware -------------------------------------------------------------
start_sim new K88-A --no-wire-time
same info 0 info --port @PORT@ --model K88-A
same read 0 read --port @PORT@ --model K88-A -o @DIR@read.cfg
identical read read.cfg
cp "$SRC/examples/k88a.cfg" "$T/win/k88a.cfg"; cp "$SRC/examples/k88a.cfg" "$T/lin/k88a.cfg"
same diff-before 0 diff k88a.cfg --port @PORT@ --model K88-A
# Written by the Windows program, read back by it, then checked by the Linux one.
win write write k88a.cfg --port @PORT@ --model K88-A
[ "$(cat "$T/write.win.status")" = 0 ] && pass "write with read-back" || { fail "write: $(cat "$T/write.win.err")"; }
same diff-after 0 diff k88a.cfg --port @PORT@ --model K88-A
same read-after 0 read --port @PORT@ --model K88-A -o @DIR@after.cfg
identical read-after after.cfg
cmp -s "$T/win/after.cfg" "$SRC/examples/k88a.cfg" && pass "the modem holds the file written" ||
  echo "note: the read-back differs from the file written (the modem fills fields of its own)"
same files-diff 0 diff @DIR@after.cfg @DIR@after.cfg
same linktest 0 linktest --port @PORT@ --model K88-A --count 3 --interval 500 --csv @DIR@link.csv
same discover 0 discover --port @PORT@ --model K88-A

# A firmware image as srec_cat writes it (the application at 0x2000, its version at 0x200000).
if command -v srec_cat >/dev/null; then
  head -c 4096 /dev/urandom >"$T/app.bin"; printf '\x04\x03\x02' >"$T/version.bin"
  srec_cat "$T/app.bin" -binary -offset 0x2000 "$T/version.bin" -binary -offset 0x200000 -o "$T/win/image.hex" -intel
  win flash flash image.hex --port @PORT@ --model K88-A --yes
  if [ "$(cat "$T/flash.win.status")" = 0 ] && grep -q "Firmware correctly loaded" "$T/flash.win.out"; then
    pass "flash (programmed and verified)"
  else
    fail "flash: $(tail -3 "$T/flash.win.err")"
  fi
else
  fail "srec_cat is missing: no firmware image for flash"
fi

# --- old firmware -------------------------------------------------------------
start_sim old K85-A --no-wire-time
same old-info 0 info --port @PORT@ --model K85-A
same old-read 0 read --port @PORT@ --model K85-A -o @DIR@old.cfg
identical old-read old.cfg
win old-write write old.cfg --port @PORT@ --model K85-A
[ "$(cat "$T/old-write.win.status")" = 0 ] && pass "old firmware: write with read-back" || fail "old-write: $(cat "$T/old-write.win.err")"
same old-discover 0 discover --port @PORT@ --model K85-A

# --- no modem: the same refusal ----------------------------------------------------
STATUS_ONLY=1 same no-port 1 info --port @NOPORT@ --model K88-A
grep -q "^ondaris-cli info: There is no serial port 'COM99': " "$T/no-port.win.err" && pass "no-port: the plain sentence" ||
  fail "no-port: $(cat "$T/no-port.win.err")"
same check 0 check @DIR@read.cfg
# File names in any script, from the command line to the file system.
for side in win lin; do
  cp "$SRC/examples/k88a.cfg" "$T/$side/impianto-città.cfg"
  cp "$SRC/examples/plant.cfg" "$T/$side/проект-项目.cfg"
done
same unicode-check 0 check @DIR@impianto-città.cfg
same unicode-extract 0 project extract @DIR@проект-项目.cfg --radio pump-1 -o @DIR@радио-насос.cfg
identical unicode-extract радио-насос.cfg

echo "cli end to end under Wine: $failures failure(s)"
[ $failures = 0 ]
