#!/usr/bin/env bash
# Installs what building and running need (not the test tools), builds the
# window, ondaris-cli and the simulated modem, starts a simulated modem on a
# virtual port and opens the window; the simulator stops when the window closes.
#   scripts/run.sh [--model CODE] [--firmware new|old]
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'USAGE'
Usage: scripts/run.sh [--model CODE] [--firmware new|old]

Installs the packages that building and running need (apt-get, with sudo when
not root), builds the window (build/ondaris/ondaris), ondaris-cli
(build/cli/ondaris-cli) and the simulated modem, starts the simulated modem on
a virtual port and opens the window. Choose the port in Option > Serial
Configuration, the model in the drop-down, then press Connect.

  --model CODE         the simulated modem's model: K85-A, K85-T, K88-A (default), K88-B, K88-T
  --firmware new|old   its firmware generation (default new)
  -h, --help           print this help and end, without installing or building

BUILD_DIR names the build folder (default build).
USAGE
}
MODEL=K88-A
FIRMWARE=new
while (($#)); do
  case "$1" in
    --model) MODEL=${2:?--model needs a model code}; shift 2 ;;
    --firmware) FIRMWARE=${2:?--firmware needs new or old}; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done
scripts/install-deps.sh run
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j2 --target ondaris ondaris-cli ondaris-modem-sim
LINK=${TMPDIR:-/tmp}/ondaris-sim-$$
# A link test shows a signal that moves, a few lost replies and answers of varying speed.
"$BUILD/tools/modem-sim/ondaris-modem-sim" --model "$MODEL" --firmware "$FIRMWARE" --link "$LINK" \
  --rssi-walk "$RANDOM" --loss 3 --latency 30,20 &
SIM=$!
trap 'kill $SIM 2>/dev/null; wait $SIM 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e "$LINK" ] && break; sleep 0.1; done
echo "simulated $MODEL ($FIRMWARE firmware) on $LINK: choose it in Option > Serial Configuration,"
echo "choose $MODEL in the model list, then Connect. From a shell meanwhile:"
echo "  $BUILD/cli/ondaris-cli info --port $LINK --model $MODEL"
cd "$BUILD/ondaris"
ONDARIS_EXTRA_PORTS="$LINK${ONDARIS_EXTRA_PORTS:+:$ONDARIS_EXTRA_PORTS}" ./ondaris
