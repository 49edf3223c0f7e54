#!/usr/bin/env bash
# Installs what is missing, builds, starts a simulated modem on a virtual port
# and opens the window; the simulator stops when the window closes.
#   scripts/run.sh [--model K88-A] [--firmware new|old]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j2 --target ondaris ondaris-modem-sim
MODEL=K88-A
FIRMWARE=new
while (($#)); do
  case "$1" in
    --model) MODEL=$2; shift 2 ;;
    --firmware) FIRMWARE=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
LINK=${TMPDIR:-/tmp}/ondaris-sim-$$
# A link test shows a signal that moves, a few lost replies and answers of varying speed.
"$BUILD/tools/modem-sim/ondaris-modem-sim" --model "$MODEL" --firmware "$FIRMWARE" --link "$LINK" \
  --rssi-walk "$RANDOM" --loss 3 --latency 30,20 &
SIM=$!
trap 'kill $SIM 2>/dev/null; wait $SIM 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e "$LINK" ] && break; sleep 0.1; done
echo "simulated $MODEL ($FIRMWARE firmware) on $LINK: choose it in Option > Serial Configuration"
cd "$BUILD/ondaris"
ONDARIS_EXTRA_PORTS="$LINK${ONDARIS_EXTRA_PORTS:+:$ONDARIS_EXTRA_PORTS}" ./ondaris
