#!/bin/sh
# Builds the benchmarks in a folder of their own and prints every figure:
#   1. project files, ours against python3's C pickle (ratio > 1: we are faster; goal >= 2): 1,000
#      radios, and 3,000 radios with 5 routing rows each made by python3; whole processes
#      (ondaris-cli check against python3 pickle.load) and their peak memory above a baseline;
#      the window's File > Open (goal < 150 ms) and File > Save (goal < 2 x python's durable dump);
#      ondaris-cli check of a sound 3,000-radio plant against python3 loading it (goal: at most 0.5 x);
#      and the program under Xvfb: start to window (goal < 0.5 s, and at most 2 x a bare wxFrame started
#      alternately with it), peak memory of the idle window (goal < 80 MiB), all in one table;
#   2. each modem operation against the simulated modem, against its floor (target: ratio <= 1.15);
#   3. the main window's CPU idle and during a link test, and one redraw of the Link Test chart of 10,000 frames (target < 5 ms);
#   4. the time each modem operation takes to give up on a modem that went silent, from the fault
#      matrix of the end-to-end tests (target <= 5 s; programming <= 5 s after the modem went silent);
#   5. project new and check of large and hostile projects (bench/hostile_inputs.py);
#   6. discovery over one and over four silent simulated modems (goal: four at most 1.2 x one).
#   7. the network picture (ondaris-cli graph -o x.svg) of 100, 1,000 and 3,000 radios against Graphviz's
#      dot -Tsvg on the same DOT text (goal: 1,000 radios <= 2 s and <= 0.05 x dot; 3,000 radios <= 10 s).
#   8. a production line: ondaris-cli station, three ports of three units each against one port of three
#      (bench/station_line.py; goal: three at most 1.2 x one).
#
#   bench/run_all.sh [BUILD_DIR]          default BUILD_DIR: build-bench beside the sources
#
# Environment: ONDARIS_GUI=OFF skips part 3 (and builds without the window);
# ONDARIS_EXE=/path/to/ondaris starts that program instead of the one built here;
# PYTHON=/path/to/python3 compares against that interpreter instead of Debian's own /usr/bin/python3
# (a pyenv build is often several times slower than Debian's, which would flatter every ratio).
# Every window run has GDK_GL=disable, so that the figures do not depend on the display's GL stack.
# The figures depend on the machine's load: the load average is printed with them.
set -eu

SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SRC/build-bench}
GUI=${ONDARIS_GUI:-ON}
PYTHON=${PYTHON:-/usr/bin/python3}
export GDK_GL=disable

cmake -S "$SRC" -B "$BUILD" -DONDARIS_BENCH=ON -DONDARIS_GUI="$GUI" >/dev/null
targets="ondaris-bench-files ondaris-bench-modem ondaris-cli ondaris-modem-sim e2e_tests"
if [ "$GUI" = ON ]; then
    targets="$targets ondaris-window-usage ondaris-bench-chart ondaris-bare-frame"
    [ -n "${ONDARIS_EXE:-}" ] || targets="$targets ondaris"
fi
# shellcheck disable=SC2086
cmake --build "$BUILD" -j2 --target $targets

echo
echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "== python: $PYTHON, $("$PYTHON" --version 2>&1)$(case $(readlink -f "$PYTHON") in /usr/bin/*) ;; *) echo ", NOT Debian's own python3";; esac)"

echo
echo "== 1. project files: ours against python3's C pickle (ratio = python / ours), and the program's start"
if [ "$GUI" = ON ]; then
    EXE=${ONDARIS_EXE:-$BUILD/ondaris/ondaris}
    # The window's own File > Open and File > Save of the 1,000-radio project, and the start of $EXE, too.
    xvfb-run -a -s "-screen 0 1280x1024x24" "$PYTHON" "$SRC/bench/pickle_vs_python.py" \
        --bench "$BUILD/bench/ondaris-bench-files" --cli "$BUILD/cli/ondaris-cli" \
        --window-usage "$BUILD/bench/ondaris-window-usage" --window-start "$EXE" \
        --bare-frame "$BUILD/bench/ondaris-bare-frame" --json "$BUILD/files.json"
else
    "$PYTHON" "$SRC/bench/pickle_vs_python.py" --bench "$BUILD/bench/ondaris-bench-files" \
        --cli "$BUILD/cli/ondaris-cli" --json "$BUILD/files.json"
fi

echo
echo "== 2. modem operations against the simulated modem (ratio = median / floor, target <= 1.15)"
"$BUILD/bench/ondaris-bench-modem" --benchmark_format=json >"$BUILD/modem.json" 2>"$BUILD/modem.log"
"$PYTHON" - "$BUILD/modem.json" <<'EOF'
import json, sys
labels = {
    "BM_ReadConfiguration": "configuration read, not ModBus",
    "BM_ReadConfigurationModBus16": "configuration read, ModBus 16 nodes",
    "BM_WriteConfigurationModBus16": "configuration write, ModBus 16 nodes",
    "BM_CounterRead": "counter read",
    "BM_CounterWrite": "counter write",
    "BM_Programming32KiB": "programming 32 KiB (1024 records)",
    "BM_Verification32KiB": "verification 32 KiB",
    "BM_LinkTest100Ticks": "100 link-test ticks",
}
report = json.load(open(sys.argv[1]))
print("%-40s %11s %11s %7s %7s %6s  %s" % ("operation", "median ms", "floor ms", "ratio", "best", "CPU %", "target"))
for b in report["benchmarks"]:
    name = b["run_name"].split("/")[0]
    if b.get("error_occurred"):
        print("%-40s  FAILED: %s" % (labels.get(name, name), b.get("error_message", "")))
        continue
    ratio = b["ratio"]
    print("%-40s %11.1f %11.1f %7.3f %7.3f %6.1f  %s" % (
        labels.get(name, name), b["median_ms"], b["floor_ms"], ratio, b["best_ratio"], b["cpu_percent"],
        "met" if ratio <= 1.15 else "NOT met"))
EOF

if [ "$GUI" = ON ]; then
    echo
    echo "== 3a. the main window in its event loop: idle, connected, link test (1 frame a second)"
    xvfb-run -a "$BUILD/bench/ondaris-window-usage"
    echo
    echo "== 3b. one redraw of the Link Test chart of 10,000 frames (target < 5 ms at the page's size)"
    xvfb-run -a "$BUILD/bench/ondaris-bench-chart"
fi

echo
echo "== 4. giving up on a modem that went silent: the fault matrix's worst case per operation (target <= 5 s)"
# Every generation's silent case of each operation, run as the end-to-end tests run them.
"$BUILD/tests/e2e/e2e_tests" --gtest_filter='Matrix/FaultMatrixTest.*_Silent' \
    --gtest_output="json:$BUILD/silent.json" >"$BUILD/silent.log" 2>&1 || true
"$PYTHON" "$SRC/bench/silent_modem.py" "$BUILD/silent.json"

echo
echo "== 5. large and hostile projects: project new of a 20,000-line plan whose addresses repeat, check of"
echo "      40,000 radios in one system code, and the 3,000-radio sound plant (each run stopped after 60 s)"
"$PYTHON" "$SRC/bench/hostile_inputs.py" --cli "$BUILD/cli/ondaris-cli" --template "$SRC/examples/k88a.cfg" \
    --json "$BUILD/hostile.json"

echo
echo "== 6. discovery over silent ports: four ports against one, each port its own link (goal <= 1.2 x)"
"$PYTHON" "$SRC/bench/discovery_ports.py" --cli "$BUILD/cli/ondaris-cli" --sim "$BUILD/tools/modem-sim/ondaris-modem-sim"
echo "== 7. the network picture: ondaris-cli graph -o x.svg against Graphviz's dot -Tsvg of our DOT text"
echo "      (dot stopped after 300 s; it is not run on 3,000 radios)"
"$PYTHON" "$SRC/bench/graph_layout.py" --cli "$BUILD/cli/ondaris-cli" --template "$SRC/examples/k88a.cfg" \
    --json "$BUILD/graph.json"
echo "== 8. a production line: ondaris-cli station on three ports of three units each against one port (goal <= 1.2 x)"
"$PYTHON" "$SRC/bench/station_line.py" --cli "$BUILD/cli/ondaris-cli" --sim "$BUILD/tools/modem-sim/ondaris-modem-sim"

echo
echo "== the goals of files, checks and start-up, each with both sides (from the runs above)"
"$PYTHON" - "$BUILD/files.json" "$BUILD/hostile.json" <<'EOF'
import json, sys
files = json.load(open(sys.argv[1]))
hostile = json.load(open(sys.argv[2]))
rows = {row["name"]: row for row in files["rows"]}
print("python: %s %s" % (files.get("python_path", "?"), files.get("python", "")))


def line(goal, ours, theirs, verdict):
    print("%-62s %-40s %-32s %s" % (goal, ours, theirs, "met" if verdict else "NOT met"))


for name, label in (("BM_FileDecode/py1000", "read py1000 >= 2 x python's pickle.loads (CPU)"),
                    ("BM_FileDecode/py3000", "read py3000 >= 2 x python's pickle.loads (CPU)")):
    r = rows[name]
    line(label, "ours %.2f ms (%.2f x)" % (r["ours_cpu_ms"], r["cpu_ratio"]), "python %.2f ms" % r["python_cpu_ms"],
         r["cpu_ratio"] >= 2.0)
r = rows.get("process_check_sound")
if r:
    line("check sound3000 <= 0.5 x python3 loading it (wall and CPU)",
         "ours %.1f ms wall, %.1f ms CPU" % (r["ours_ms"], r["ours_cpu_ms"]),
         "python %.1f ms wall, %.1f ms CPU" % (r["python_ms"], r["python_cpu_ms"]),
         r["ratio"] >= 2.0 and r["cpu_ratio"] >= 2.0)
for what, seconds in hostile.items():
    line("check 10,000 radios in one system code < 1 s", "%.3f s%s" % (seconds, what[len("one system code"):]), "",
         seconds < 1.0)
r = rows.get("window_open_10000")
if r:
    line("window opens 10,000 radios < 1 s", "%.0f ms (%d bytes)" % (r["ours_ms"], r["bytes"]), "", r["ours_ms"] < 1000)
r = rows.get("window_start_vs_bare")
if r:
    line("start to window <= 2 x a bare wxFrame (median of 9 each)", "ours %.0f ms (%.2f x)" % (r["ours_ms"], r["ratio"]),
         "bare wxFrame %.0f ms" % r["bare_ms"], r["ratio"] <= 2.0)
print("reader's peak memory above its baseline: py1000 %.1f MiB, py3000 %.1f MiB" % (
    files["reader_memory"]["py1000"] / 2**20, files["reader_memory"]["py3000"] / 2**20))
EOF
