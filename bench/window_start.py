#!/usr/bin/env python3
"""Start-up of the real `ondaris` program under an X display (run it inside xvfb-run).

For each run: a fresh settings directory, the program started, and the time
until its main window is mapped and viewable, found by polling `xwininfo`
(x11-utils). Then, with the window up and nothing connected, the program's CPU
share over a stretch of idle time (from /proc/PID/stat) and its peak resident
memory (VmHWM). The program is then ended with SIGTERM. The CPU time the
program used until its window was viewable is printed too: on a busy machine
the wall time mostly measures the wait for a core.

With --floor, an empty wxFrame program (ondaris-bare-frame) is started the same
way, alternately with the program, for the floor of a wxWidgets start on this
machine (goal: the program's median at most 2 x the floor's).

Both run with GDK_GL=disable, as GTK is told on machines without working GL:
the figures then do not depend on the GL stack of the display.

    xvfb-run -a bench/window_start.py --exe build-bench/ondaris/ondaris [--runs 9] [--idle 10] \
        [--floor build-bench/bench/ondaris-bare-frame]
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TITLE = re.compile(r'^\s*(0x[0-9a-f]+) "Ondaris 2\.0[^"]*"', re.MULTILINE)
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def viewable_window():
    """Id of a viewable top-level window titled Ondaris 2.0..., or None."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    for window in TITLE.findall(tree):
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        if "Map State: IsViewable" in info:
            return window
    return None


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime


def peak_resident_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def one_run(exe, idle_seconds, timeout=30.0):
    settings = tempfile.mkdtemp(prefix="ondaris-start-")
    with open(os.path.join(settings, "AppConfig"), "w") as f:
        f.write("Language=en\n")
    env = dict(os.environ, ONDARIS_CONFIG_DIR=settings, GDK_GL="disable")
    start = time.perf_counter()
    # The program's messages are kept, to say why a start failed.
    messages = tempfile.TemporaryFile(mode="w+")
    process = subprocess.Popen([exe], env=env, cwd=os.path.dirname(exe) or ".",
                               stdout=subprocess.DEVNULL, stderr=messages)
    shown = shown_cpu = None
    try:
        while time.perf_counter() - start < timeout:
            if process.poll() is not None:
                messages.seek(0)
                raise RuntimeError("ondaris ended with status %s before showing its window; its last messages:\n%s"
                                   % (process.returncode, "".join(messages.readlines()[-20:])))
            if viewable_window():
                shown = time.perf_counter() - start
                # CPU the program used to get there: what the wall time would
                # come down to on a machine with a core to spare.
                shown_cpu = cpu_seconds(process.pid)
                break
            time.sleep(0.005)
        if shown is None:
            raise RuntimeError("no window within %.0f s" % timeout)
        idle = None
        if idle_seconds > 0:
            time.sleep(1.0)  # let the first paint and layout settle
            cpu_before, wall_before = cpu_seconds(process.pid), time.perf_counter()
            time.sleep(idle_seconds)
            idle = 100.0 * (cpu_seconds(process.pid) - cpu_before) / (time.perf_counter() - wall_before)
        peak = peak_resident_mib(process.pid)
        return shown, shown_cpu, idle, peak
    finally:
        messages.close()
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        shutil.rmtree(settings, ignore_errors=True)


def require_display():
    """Exits with the reason when there is no X display or no xwininfo to watch it."""
    if not os.environ.get("DISPLAY"):
        sys.exit("no DISPLAY: run this inside xvfb-run")
    if not shutil.which("xwininfo"):
        sys.exit("xwininfo (x11-utils) is needed")


def measure(exe, runs=5, idle_seconds=10.0):
    """Starts the program `runs` times; the idle CPU share and peak memory come from the first run.

    Returns {"starts_ms": [...], "cpus_ms": [...], "idle_cpu_percent": ..., "peak_mib": ...}."""
    exe = os.path.abspath(exe)
    starts, cpus, idle, peak = [], [], None, None
    for run in range(runs):
        shown, shown_cpu, run_idle, run_peak = one_run(exe, idle_seconds if run == 0 else 0)
        starts.append(shown * 1000.0)
        cpus.append(shown_cpu * 1000.0)
        if run == 0:
            idle, peak = run_idle, run_peak
    return {"starts_ms": starts, "cpus_ms": cpus, "idle_cpu_percent": idle, "peak_mib": peak}


def compare(exe, floor, runs=9):
    """The program and the bare frame started alternately, `runs` times each (no idle stretch).

    Returns {"starts_ms": [...], "cpus_ms": [...], "floor_starts_ms": [...], "floor_cpus_ms": [...]}."""
    exe, floor = os.path.abspath(exe), os.path.abspath(floor)
    figures = {"starts_ms": [], "cpus_ms": [], "floor_starts_ms": [], "floor_cpus_ms": []}
    for _ in range(runs):
        for program, prefix in ((exe, ""), (floor, "floor_")):
            shown, shown_cpu, _, _ = one_run(program, 0)
            figures[prefix + "starts_ms"].append(shown * 1000.0)
            figures[prefix + "cpus_ms"].append(shown_cpu * 1000.0)
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--floor", help="path of ondaris-bare-frame: also start it, alternately with the program")
    parser.add_argument("--idle", type=float, default=10.0, help="seconds of idle CPU measurement (first run)")
    args = parser.parse_args()
    require_display()

    figures = measure(args.exe, args.runs, args.idle)
    starts = figures["starts_ms"]
    print("start_to_window_first %.1f ms" % starts[0])
    print("start_to_window_median %.1f ms (%d runs: %s)"
          % (statistics.median(starts), len(starts), ", ".join("%.0f" % s for s in starts)))
    print("cpu_to_window_median %.0f ms (user + system CPU of the program until its window was viewable)"
          % statistics.median(figures["cpus_ms"]))
    if figures["idle_cpu_percent"] is not None:
        print("cpu_idle_program %.2f %%" % figures["idle_cpu_percent"])
    print("peak_resident_program %.1f MiB" % figures["peak_mib"])
    if args.floor:
        pair = compare(args.exe, args.floor, args.runs)
        ours, bare = statistics.median(pair["starts_ms"]), statistics.median(pair["floor_starts_ms"])
        print("alternately, median of %d: program %.1f ms (CPU %.0f ms), bare wxFrame %.1f ms (CPU %.0f ms): "
              "%.2f x, goal <= 2 x: %s" % (args.runs, ours, statistics.median(pair["cpus_ms"]), bare,
                                           statistics.median(pair["floor_cpus_ms"]), ours / bare,
                                           "met" if ours <= 2.0 * bare else "NOT met"))
    print("load_average %s" % " ".join("%.2f" % x for x in os.getloadavg()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
