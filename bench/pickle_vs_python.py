#!/usr/bin/env python3
"""Project files: our reader and writer against python3's C pickle, in one run.

Files, all but the first made by python3's pickle.dumps (protocol 4):
  ours1000  the project of 1,000 radios that ondaris-bench-files builds and writes;
  py1000    python3's dumps of what it loaded from ours1000;
  py3000    3,000 radios with a 5-row routing table each, built and dumped by python3.

Then, side by side in the same run: our reader and writer (ondaris-bench-files)
against pickle.loads / pickle.dumps on each file; the save and open steps of
the window against python3 doing the same with a file (dump + fsync + replace,
open + load); and, with --cli, whole processes run alternately:
`ondaris-cli check FILE` against `python3 -c "import pickle,sys;
pickle.load(open(sys.argv[1],'rb'))" FILE`, with the peak resident memory of
each above that of the same program reading a one-radio project: on py3000
and on sound3000, a sound plant of 3,000 radios (12 system codes of 250, each
with a 5-row routing table, no findings; goal: ours at most 0.5 x python's time).

Run it with Debian's own python3 (/usr/bin/python3, as bench/run_all.sh does):
the script compares against the interpreter that runs it, and says which.

    bench/pickle_vs_python.py --bench build-bench/bench/ondaris-bench-files \\
        [--cli build-bench/cli/ondaris-cli] [--window-usage build-bench/bench/ondaris-window-usage] \\
        [--window-start build-bench/ondaris/ondaris [--bare-frame build-bench/bench/ondaris-bare-frame]] \\
        [--template examples/k88a.cfg] [--json OUT]

With --window-usage (needs a display: run under xvfb-run), the window itself
opens py1000 through File > Open (read, decode, fill the project pane, show the
first radio; goal under 150 ms) and saves it from the pane through File > Save
(goal: under 2 x python's dump + fsync + replace of the same document).

With --window-start (needs a display too), the program itself is started
several times, as bench/window_start.py does: start to window viewable (median;
goal under 500 ms) and the peak resident memory of the idle window (goal under
80 MiB) join the same table; with --bare-frame, the program and an empty wxFrame
are started alternately, 9 times each (goal: the program's median at most 2 x the
frame's).

A ratio above 1 means we are faster. Wall times depend on the machine's load;
CPU times much less.
"""
import argparse
import gc
import json
import os
import pickle
import statistics
import subprocess
import sys
import tempfile
import time

import _pickle

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_start  # noqa: E402  (beside this script)
import hostile_inputs  # noqa: E402

REPETITIONS = 7
PROCESS_RUNS = 11
PYTHON_LOAD = "import pickle,sys; pickle.load(open(sys.argv[1],'rb'))"


def python_time(action, seconds=0.3):
    """Median (wall ms, CPU ms) of one call over REPETITIONS batches of about `seconds`."""
    action()  # warm up
    start = time.perf_counter()
    action()
    once = max(time.perf_counter() - start, 1e-6)
    calls = max(1, int(seconds / once))
    walls, cpus = [], []
    for _ in range(REPETITIONS):
        wall, cpu = time.perf_counter(), time.process_time()
        for _ in range(calls):
            action()
        walls.append((time.perf_counter() - wall) / calls * 1000.0)
        cpus.append((time.process_time() - cpu) / calls * 1000.0)
    return statistics.median(walls), statistics.median(cpus)


def ours(bench, project_file, files):
    """Median (wall ms, CPU ms) of the C++ benchmarks, by name."""
    command = [bench, "--project-file=" + project_file, "--benchmark_format=json",
               "--benchmark_repetitions=%d" % REPETITIONS, "--benchmark_report_aggregates_only=true",
               "--benchmark_min_time=0.3"]
    command += ["--read-file=%s:%s" % (name, path) for name, path in files.items()]
    result = subprocess.run(command, check=True, capture_output=True, text=True)
    report = json.loads(result.stdout)
    times = {}
    for entry in report["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
            times[entry["run_name"]] = (entry["real_time"] * scale, entry["cpu_time"] * scale)
    return times, report.get("context", {})


def python_3000(document):
    """3,000 radios, each a radio of `document` in turn with a 5-row ModBus routing table."""
    base = list(document["radios"].values())
    radios = {}
    for i in range(3000):
        entry = base[i % len(base)]
        configuration = dict(entry["configurazione"])
        configuration["deviceMode"] = 2
        table = {}
        for k in range(5):
            row = {"idNodo": k + 1, "idTarget": 100 + k, "systemId": i % 200 + 1}
            for d in range(1, 9):
                row["digipeater%d" % d] = (k + d) % 3 if d == 1 else 0
            table[k] = row
        configuration["modBus_routingTable"] = table
        radios["Pozzo %d" % (i + 1)] = {"configurazione": configuration, "modello": dict(entry["modello"])}
    return {"projectName": "Acquedotto - tre distretti", "radios": radios}


def run_process(command, allowed=(0,)):
    """(wall ms, CPU ms, peak resident KiB) of one whole process.

    It is started by /usr/bin/time, a small process: a child started straight
    from this big one would count this one's memory as its own until its exec."""
    with tempfile.NamedTemporaryFile(mode="r") as report:
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%U %S %M"] + command,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = (time.perf_counter() - start) * 1000.0
        if result.returncode not in allowed:
            raise RuntimeError("%s failed with status %d" % (" ".join(command), result.returncode))
        user, system, peak = report.read().split()[-3:]
        return wall, (float(user) + float(system)) * 1000.0, int(peak)


def processes(cli, path, small):
    """Whole processes, ours and python's alternately: median wall and CPU ms, peak memory above baseline.

    check ends with status 1 when the project has errors as a network (python's
    3,000 radios repeat addresses); it has read and checked the whole file then."""
    ours_cmd = [cli, "check", path]
    python_cmd = [sys.executable, "-c", PYTHON_LOAD, path]
    run_process(ours_cmd, (0, 1)), run_process(python_cmd)  # warm the page cache
    ours_walls, python_walls, ours_cpus, python_cpus, ours_peak, python_peak = [], [], [], [], 0, 0
    for _ in range(PROCESS_RUNS):
        wall, cpu, peak = run_process(ours_cmd, (0, 1))
        ours_walls.append(wall)
        ours_cpus.append(cpu)
        ours_peak = max(ours_peak, peak)
        wall, cpu, peak = run_process(python_cmd)
        python_walls.append(wall)
        python_cpus.append(cpu)
        python_peak = max(python_peak, peak)
    ours_base = min(run_process([cli, "check", small], (0, 1))[2] for _ in range(3))
    python_base = min(run_process([sys.executable, "-c", PYTHON_LOAD, small])[2] for _ in range(3))
    return {
        "ours_ms": statistics.median(ours_walls), "python_ms": statistics.median(python_walls),
        "ours_cpu_ms": statistics.median(ours_cpus), "python_cpu_ms": statistics.median(python_cpus),
        "ours_peak_kib": ours_peak, "ours_base_kib": ours_base,
        "python_peak_kib": python_peak, "python_base_kib": python_base,
    }


def window_files(exe, path):
    """The window's own File > Open and File > Save of a project: {name: value} in ms."""
    result = subprocess.run([exe, "--project", path, "--repetitions", str(REPETITIONS)], check=True,
                            capture_output=True, text=True)
    figures = {}
    for line in result.stdout.splitlines():
        parts = line.split()
        if len(parts) >= 2:
            figures[parts[0]] = float(parts[1])
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", required=True, help="path of ondaris-bench-files")
    parser.add_argument("--cli", help="path of ondaris-cli: also time whole processes")
    parser.add_argument("--window-usage", help="path of ondaris-window-usage: also time the window's open and save")
    parser.add_argument("--window-start", metavar="EXE",
                        help="path of ondaris: also time its start to a viewable window and its idle memory")
    parser.add_argument("--start-runs", type=int, default=5, help="starts of the program timed (default 5)")
    parser.add_argument("--bare-frame", metavar="EXE",
                        help="path of ondaris-bare-frame: start it and the program alternately, 9 times each")
    parser.add_argument("--template", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                           "examples", "k88a.cfg"),
                        help="single-radio file the sound plant is made of (default examples/k88a.cfg)")
    parser.add_argument("--json", help="also write the figures here")
    args = parser.parse_args()

    if args.window_start:
        window_start.require_display()
    if pickle.Pickler is not _pickle.Pickler or pickle.Unpickler is not _pickle.Unpickler:
        sys.exit("python3's pickle is not the C implementation here")

    with tempfile.TemporaryDirectory(prefix="ondaris-pickle-") as directory:
        project_file = os.path.join(directory, "project.cfg")
        subprocess.run([args.bench, "--project-file=" + project_file, "--benchmark_filter=^$"], check=True,
                       capture_output=True)
        with open(project_file, "rb") as f:
            data = f.read()
        document = pickle.loads(data)
        radios = len(document["radios"])
        # Both sides should write the same file; python shares equal texts that
        # CPython keeps as one object (the empty text, single characters), which
        # makes its file a little smaller.
        python_bytes = pickle.dumps(document, protocol=4)
        identical = python_bytes == data

        documents = {"py1000": document, "py3000": python_3000(document)}
        files, sizes, blobs = {}, {}, {}
        for name, doc in documents.items():
            files[name] = os.path.join(directory, name + ".cfg")
            blobs[name] = pickle.dumps(doc, protocol=4)
            sizes[name] = len(blobs[name])
            with open(files[name], "wb") as f:
                f.write(blobs[name])
        small = os.path.join(directory, "small.cfg")
        first = next(iter(document["radios"].items()))
        with open(small, "wb") as f:
            pickle.dump({"projectName": "uno", "radios": dict([first])}, f, protocol=4)

        times, context = ours(args.bench, project_file, files)

        scratch = os.path.join(directory, "python.cfg")

        def load_file():
            with open(project_file, "rb") as f:
                return pickle.load(f)

        def dump_file():
            with open(scratch, "wb") as f:
                pickle.dump(document, f, protocol=4)

        def dump_file_synced():
            # As our save does: a new file, flushed to the disk, renamed over the target.
            temporary = scratch + ".new"
            with open(temporary, "wb") as f:
                pickle.dump(document, f, protocol=4)
                f.flush()
                os.fsync(f.fileno())
            os.replace(temporary, scratch)

        gc.collect()
        python = {
            "BM_PickleEncode": python_time(lambda: pickle.dumps(document, protocol=4)),
            "BM_PickleDecode": python_time(lambda: pickle.loads(data)),
            "BM_ProjectSave": python_time(dump_file_synced),
            "BM_ProjectSaveNoSync": python_time(dump_file),
            "BM_ProjectOpen": python_time(load_file),
        }
        for name, doc in documents.items():
            blob = blobs[name]
            python["BM_FileDecode/" + name] = python_time(lambda: pickle.loads(blob))
            python["BM_FileEncode/" + name] = python_time(lambda: pickle.dumps(doc, protocol=4))
        python["BM_ProjectEncode"] = python["BM_PickleEncode"]
        python["BM_ProjectDecode"] = python["BM_PickleDecode"]

        whole = processes(args.cli, files["py3000"], small) if args.cli else None
        sound = None
        if args.cli:
            files["sound3000"] = os.path.join(directory, "sound3000.cfg")
            hostile_inputs.write_sound(files["sound3000"], args.template, radios=3000, per_system=250)
            sizes["sound3000"] = os.path.getsize(files["sound3000"])
            status = subprocess.run([args.cli, "check", files["sound3000"]], capture_output=True)
            if status.returncode != 0:
                sys.exit("the sound plant has findings:\n" + status.stderr.decode(errors="replace")[:2000])
            sound = processes(args.cli, files["sound3000"], small)
        window = window_files(args.window_usage, files["py1000"]) if args.window_usage else None
        large = None
        if args.window_usage:
            # 10,000 radios of their own (no shared objects in the file): some 10 MB.
            files["sound10000"] = os.path.join(directory, "sound10000.cfg")
            hostile_inputs.write_sound(files["sound10000"], args.template, radios=10000, per_system=250)
            sizes["sound10000"] = os.path.getsize(files["sound10000"])
            large = window_files(args.window_usage, files["sound10000"])
        # The reader alone, each file in a process of its own: the peak resident
        # memory that decoding added, against the file's size.
        reader_memory = {}
        for name in ("py1000", "py3000"):
            out = subprocess.run([args.bench, "--read-memory=" + files[name]], check=True, capture_output=True,
                                 text=True).stdout.split()
            reader_memory[name] = int(out[0])
    # Last, with the files' work done: the program started again and again.
    start = window_start.measure(args.window_start, args.start_runs) if args.window_start else None
    floor = window_start.compare(args.window_start, args.bare_frame, 9) if args.window_start and args.bare_frame else None

    labels = {
        "BM_FileDecode/py1000": "read py1000, pickle layer (loads)",
        "BM_FileDecode/py3000": "read py3000, pickle layer (loads)",
        "BM_FileEncode/py1000": "write py1000, pickle layer (dumps)",
        "BM_FileEncode/py3000": "write py3000, pickle layer (dumps)",
        "BM_PickleEncode": "write ours1000, pickle layer (dumps)",
        "BM_ProjectEncode": "write ours1000 from the window's fields",
        "BM_PickleDecode": "read ours1000, pickle layer (loads)",
        "BM_ProjectDecode": "read ours1000 to the window's fields",
        "BM_ProjectSave": "save ours1000: flushed to disk and renamed",
        "BM_ProjectSaveNoSync": "save ours1000: plain file write",
        "BM_ProjectOpen": "open ours1000: read file + decode to fields",
    }
    print("files: ours1000 %d radios %d bytes (python's dumps of it: %d bytes, %s); py1000 %d bytes; "
          "py3000 %d bytes" % (radios, len(data), len(python_bytes), "identical" if identical else "differs",
                               sizes["py1000"], sizes["py3000"]))
    print("python %s (%s%s); load average %s" % (
        sys.version.split()[0], sys.executable, "" if os.path.realpath(sys.executable).startswith("/usr/bin/") else
        ", NOT Debian's own python3", " ".join("%.2f" % x for x in os.getloadavg())))
    print("ratio = python / ours: above 1 we are faster; x file = memory above the baseline / the file's size")
    goals = {"BM_FileDecode/py1000": 2.0, "BM_FileDecode/py3000": 2.0, "BM_FileEncode/py1000": 2.0,
             "BM_FileEncode/py3000": 2.0}
    print("%-48s %9s %9s %7s   %9s %9s %7s   %-8s %s" % (
        "operation", "ours ms", "py ms", "ratio", "ours CPU", "py CPU", "ratio", "goal", ""))

    def verdict(value, goal, at_least=True):
        if goal is None:
            return ""
        return "met" if (value >= goal if at_least else value <= goal) else "NOT met"

    rows = []
    for name, label in labels.items():
        mine_wall, mine_cpu = times.get(name, (float("nan"), float("nan")))
        theirs_wall, theirs_cpu = python[name]
        row = {"name": name, "operation": label, "ours_ms": mine_wall, "python_ms": theirs_wall,
               "ratio": theirs_wall / mine_wall, "ours_cpu_ms": mine_cpu, "python_cpu_ms": theirs_cpu,
               "cpu_ratio": theirs_cpu / mine_cpu, "goal": goals.get(name)}
        rows.append(row)
        goal = goals.get(name)
        print("%-48s %9.2f %9.2f %6.2fx   %9.2f %9.2f %6.2fx   %-8s %s" % (
            label, mine_wall, theirs_wall, row["ratio"], mine_cpu, theirs_cpu, row["cpu_ratio"],
            ">= %.0fx" % goal if goal else "", verdict(row["cpu_ratio"], goal)))
    if whole:
        label = "ondaris-cli check py3000 vs pickle.load, %d each" % PROCESS_RUNS
        row = {"name": "process_check", "operation": label, "ours_ms": whole["ours_ms"],
               "python_ms": whole["python_ms"], "ratio": whole["python_ms"] / whole["ours_ms"],
               "ours_cpu_ms": whole["ours_cpu_ms"], "python_cpu_ms": whole["python_cpu_ms"],
               "cpu_ratio": whole["python_cpu_ms"] / whole["ours_cpu_ms"], "goal": 2.0}
        rows.append(row)
        print("%-48s %9.1f %9.1f %6.2fx   %9.1f %9.1f %6.2fx   %-8s %s" % (
            label, row["ours_ms"], row["python_ms"], row["ratio"], row["ours_cpu_ms"], row["python_cpu_ms"],
            row["cpu_ratio"], ">= 2x", verdict(row["ratio"], 2.0)))
    if sound:
        # The goal holds for both clocks: ours at most half of python's time.
        label = "ondaris-cli check sound3000 vs pickle.load, %d" % PROCESS_RUNS
        row = {"name": "process_check_sound", "operation": label, "ours_ms": sound["ours_ms"],
               "python_ms": sound["python_ms"], "ratio": sound["python_ms"] / sound["ours_ms"],
               "ours_cpu_ms": sound["ours_cpu_ms"], "python_cpu_ms": sound["python_cpu_ms"],
               "cpu_ratio": sound["python_cpu_ms"] / sound["ours_cpu_ms"], "goal": 2.0}
        rows.append(row)
        print("%-48s %9.1f %9.1f %6.2fx   %9.1f %9.1f %6.2fx   %-8s %s" % (
            label, row["ours_ms"], row["python_ms"], row["ratio"], row["ours_cpu_ms"], row["python_cpu_ms"],
            row["cpu_ratio"], ">= 2x", verdict(min(row["ratio"], row["cpu_ratio"]), 2.0)))
    if window:
        # Python has no window: its side of the save is the same document dumped,
        # flushed and renamed (durable, as ours), the open has a goal of its own.
        save_python = python["BM_ProjectSave"][0]
        for name, label, goal_text, met in (
                ("window_open_project_first", "window: open py1000, first (builds the pane)", "< 150 ms",
                 window.get("window_open_project_first", float("inf")) < 150.0),
                ("window_open_project", "window: open py1000 again, median", "< 150 ms",
                 window.get("window_open_project", float("inf")) < 150.0),
                ("window_save_project", "window: save py1000 from the pane, median", "< 2x py",
                 window.get("window_save_project", float("inf")) < 2.0 * save_python)):
            mine = window.get(name, float("nan"))
            theirs = save_python if name == "window_save_project" else float("nan")
            rows.append({"name": name, "operation": label, "ours_ms": mine, "python_ms": theirs,
                         "ratio": theirs / mine if mine else float("nan"), "goal": goal_text})
            print("%-48s %9.2f %9.2f %6.2fx   %9s %9s %7s   %-8s %s" % (
                label, mine, theirs, theirs / mine if mine else float("nan"), "", "", "", goal_text,
                "met" if met else "NOT met"))
    if large:
        mine = large.get("window_open_project_first", float("nan"))
        rows.append({"name": "window_open_10000", "operation": "window: open 10,000 radios, first", "ours_ms": mine,
                     "bytes": sizes["sound10000"], "goal": "< 1000 ms"})
        print("%-48s %9.2f %9s %7s   %9s %9s %7s   %-8s %s" % (
            "window: open 10,000 radios (%.1f MB), first" % (sizes["sound10000"] / 1e6), mine, "", "", "", "", "",
            "< 1000 ms", "met" if mine < 1000.0 else "NOT met"))
    print("%-48s %9s %9s %7s   %9s %9s %7s   %-8s %s" % (
        "peak memory above baseline", "ours MiB", "py MiB", "", "ours", "py", "", "goal", ""))
    for name in ("py1000", "py3000"):
        above = reader_memory[name]
        print("%-48s %9.1f %9s %7s   %8.2fx %9s %7s   %-8s %s" % (
            "reading %s to a document (the reader alone)" % name, above / 2**20, "", "", above / sizes[name], "", "",
            "<= 4x", verdict(above / sizes[name], 4.0, at_least=False)))
    if whole:
        above = {who: (whole[who + "_peak_kib"] - whole[who + "_base_kib"]) * 1024.0 for who in ("ours", "python")}
        print("%-48s %9.1f %9.1f %7s   %8.2fx %8.2fx %7s   %-8s %s" % (
            "whole process on py3000 (above a one-radio run)", above["ours"] / 2**20, above["python"] / 2**20, "",
            above["ours"] / sizes["py3000"], above["python"] / sizes["py3000"], "", "<= 4x",
            verdict(above["ours"] / sizes["py3000"], 4.0, at_least=False)))
    if start:
        # Wall time to the window in the "ours ms" column, the program's own CPU
        # until then in "ours CPU": on a loaded machine the wall time is mostly
        # the wait for a core.
        starts = start["starts_ms"]
        median = statistics.median(starts)
        print("%-48s %9s %9s %7s   %9s %9s %7s   %-8s %s" % (
            "start-up under Xvfb", "ours ms", "", "", "ours CPU", "", "", "goal", ""))
        print("%-48s %9.1f %9s %7s   %9.1f %9s %7s   %-8s %s" % (
            "start to window viewable, median of %d" % len(starts), median, "", "", statistics.median(start["cpus_ms"]),
            "", "", "< 500 ms", verdict(median, 500.0, at_least=False)))
        print("%-48s %9s %9s %7s   %9s %9s %7s   %-8s %s" % (
            "", "ours MiB", "", "", "CPU %", "", "", "", ""))
        idle = start["idle_cpu_percent"]
        print("%-48s %9.1f %9s %7s   %9s %9s %7s   %-8s %s" % (
            "peak resident memory of the idle window", start["peak_mib"], "", "", "" if idle is None else "%.2f" % idle,
            "", "", "< 80 MiB", verdict(start["peak_mib"], 80.0, at_least=False)))
        print("starts to window viewable, ms: %s" % ", ".join("%.0f" % x for x in starts))
        rows.append({"name": "window_start", "operation": "start to window viewable, median", "ours_ms": median,
                     "ours_cpu_ms": statistics.median(start["cpus_ms"]), "goal": "< 500 ms"})
        rows.append({"name": "window_idle_memory", "operation": "peak resident memory of the idle window",
                     "ours_mib": start["peak_mib"], "goal": "< 80 MiB"})
    if floor:
        program_ms, bare_ms = statistics.median(floor["starts_ms"]), statistics.median(floor["floor_starts_ms"])
        print("%-48s %9.1f %9.1f %6.2fx   %9.1f %9.1f %7s   %-8s %s" % (
            "start: program / bare wxFrame, alternately, 9", program_ms, bare_ms, program_ms / bare_ms,
            statistics.median(floor["cpus_ms"]), statistics.median(floor["floor_cpus_ms"]), "", "<= 2x",
            verdict(program_ms, 2.0 * bare_ms, at_least=False)))
        print("  (the ratio here is ours / the frame's: at most 2 meets the goal; GDK_GL=disable for both)")
        rows.append({"name": "window_start_vs_bare", "operation": "start to window viewable against a bare wxFrame",
                     "ours_ms": program_ms, "bare_ms": bare_ms, "ratio": program_ms / bare_ms, "goal": "<= 2 x"})
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"radios": radios, "bytes": len(data), "sizes": sizes, "identical": identical, "rows": rows,
                       "processes": whole, "sound_processes": sound, "window_large": large, "start_floor": floor, "python_path": sys.executable, "window": window, "reader_memory": reader_memory, "start": start, "context": context, "python": sys.version.split()[0],
                       "load": os.getloadavg()}, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
