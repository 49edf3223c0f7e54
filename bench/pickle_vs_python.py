#!/usr/bin/env python3
"""Project files of 1,000 radios: our reader and writer against python3's C pickle.

Runs ondaris-bench-files, which leaves its project file behind, then times
python3's pickle (the C implementation, _pickle) on that very file, in the same
run, and prints the times side by side. A ratio above 1 means we are faster.

    bench/pickle_vs_python.py --bench build-bench/bench/ondaris-bench-files [--json OUT]

"Pickle layer" rows compare like with like (document to bytes and back). The
"window's fields" rows add what the program does on top (turning the document
into parameter sets and back); python's pickle has no such step, so the same
python figure stands beside them. Wall times depend on the machine's load; CPU
times much less.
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

REPETITIONS = 7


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


def ours(bench, project_file):
    """Median (wall ms, CPU ms) of the C++ benchmarks, by name."""
    command = [bench, "--project-file=" + project_file, "--benchmark_format=json",
               "--benchmark_repetitions=%d" % REPETITIONS, "--benchmark_report_aggregates_only=true",
               "--benchmark_min_time=0.3"]
    result = subprocess.run(command, check=True, capture_output=True, text=True)
    report = json.loads(result.stdout)
    times = {}
    for entry in report["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
            times[entry["run_name"]] = (entry["real_time"] * scale, entry["cpu_time"] * scale)
    return times, report.get("context", {})


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", required=True, help="path of ondaris-bench-files")
    parser.add_argument("--json", help="also write the figures here")
    args = parser.parse_args()

    if pickle.Pickler is not _pickle.Pickler or pickle.Unpickler is not _pickle.Unpickler:
        sys.exit("python3's pickle is not the C implementation here")

    with tempfile.TemporaryDirectory(prefix="ondaris-pickle-") as directory:
        project_file = os.path.join(directory, "project.cfg")
        times, context = ours(args.bench, project_file)
        with open(project_file, "rb") as f:
            data = f.read()
        document = pickle.loads(data)
        radios = len(document["radios"])
        # Both sides should write the same file; python shares equal texts that
        # CPython keeps as one object (the empty text, single characters), which
        # makes its file a little smaller.
        python_bytes = pickle.dumps(document, protocol=4)
        identical = python_bytes == data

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
        python["BM_ProjectEncode"] = python["BM_PickleEncode"]
        python["BM_ProjectDecode"] = python["BM_PickleDecode"]

    labels = {
        "BM_PickleEncode": "write in memory, pickle layer (dumps)",
        "BM_ProjectEncode": "write in memory, from the window's fields",
        "BM_PickleDecode": "read in memory, pickle layer (loads)",
        "BM_ProjectDecode": "read in memory, to the window's fields",
        "BM_ProjectSave": "save: file flushed to disk and renamed",
        "BM_ProjectSaveNoSync": "save: plain file write",
        "BM_ProjectOpen": "open: read file + decode to fields",
    }
    print("project: %d radios, %d bytes; python's dumps of what it loaded: %d bytes (%s)"
          % (radios, len(data), len(python_bytes), "identical" if identical else "differs"))
    print("python %s; load average %s" % (sys.version.split()[0], " ".join("%.2f" % x for x in os.getloadavg())))
    print("ratio = python / ours: above 1 we are faster (target >= 1)")
    print("%-44s %9s %9s %7s   %9s %9s %7s" % ("operation", "ours ms", "py ms", "ratio", "ours CPU", "py CPU", "ratio"))
    rows = []
    for name, label in labels.items():
        mine_wall, mine_cpu = times.get(name, (float("nan"), float("nan")))
        theirs_wall, theirs_cpu = python[name]
        row = {"operation": label, "ours_ms": mine_wall, "python_ms": theirs_wall, "ratio": theirs_wall / mine_wall,
               "ours_cpu_ms": mine_cpu, "python_cpu_ms": theirs_cpu, "cpu_ratio": theirs_cpu / mine_cpu}
        rows.append(row)
        print("%-44s %9.2f %9.2f %6.2fx   %9.2f %9.2f %6.2fx" % (
            label, mine_wall, theirs_wall, row["ratio"], mine_cpu, theirs_cpu, row["cpu_ratio"]))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"radios": radios, "bytes": len(data), "identical": identical, "rows": rows,
                       "context": context, "python": sys.version}, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
