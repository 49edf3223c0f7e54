#!/usr/bin/env python3
"""The network picture of large projects: `ondaris-cli graph -o x.svg` against
Graphviz's own `dot -Tsvg` on the DOT text of `ondaris-cli graph -o x.dot`.

Projects of 100, 1,000 and 3,000 radios made by python3's pickle, shaped as the
sound plant of hostile_inputs.py: system codes of 15 radios, each radio in
ModBus mode sending to the next address of its system code with a 5-row routing
table naming radios of its own system code.

Goals: 1,000 radios at most 2 s and at most 0.05 x dot's time; 3,000 radios at
most 10 s (dot is not run on it). dot is stopped after --dot-limit seconds (default 300): the ratio
then is an upper bound, printed with "<".

Usage: graph_layout.py --cli build/cli/ondaris-cli --template examples/k88a.cfg [--json OUT]
"""
import argparse
import json
import os
import pickle
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile_inputs import write_sound  # noqa: E402  (beside this script)


def write_project(path, template, radios):
    write_sound(path, template, radios=radios)


def timed(command, limit=None):
    """(wall s, CPU s of the child) of one run; (inf, inf) when stopped at `limit`."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    try:
        subprocess.run(command, check=True, capture_output=True, timeout=limit)
    except subprocess.TimeoutExpired:
        return float("inf"), float("inf")
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--template", required=True)
    parser.add_argument("--dot-limit", type=float, default=300.0)
    parser.add_argument("--sizes", default="100,1000,3000")
    # dot's cluster layout of 3,000 radios would take hours; no goal needs it.
    parser.add_argument("--dot-sizes", default="100,1000")
    parser.add_argument("--json")
    args = parser.parse_args()

    dot = shutil.which("dot")
    if not dot:
        print("Graphviz's dot is missing: installing the Debian package graphviz")
        subprocess.run(["apt-get", "install", "-y", "graphviz"], check=False, capture_output=True)
        dot = shutil.which("dot")
    if dot:
        version = subprocess.run([dot, "-V"], capture_output=True, text=True).stderr.strip()
        print("reference: %s (%s)" % (dot, version))
    else:
        print("reference: dot could not be installed; only our own times are shown")

    goals = {1000: (2.0, 0.05), 3000: (10.0, None)}
    results = []
    with tempfile.TemporaryDirectory() as folder:
        print("%-8s %12s %12s %12s %12s %10s  %s" % ("radios", "ours wall s", "ours CPU s", "dot wall s", "dot CPU s",
                                                    "ours/dot", "goal"))
        for radios in (int(n) for n in args.sizes.split(",")):
            project = os.path.join(folder, "plant%d.cfg" % radios)
            write_project(project, args.template, radios)
            svg, text = os.path.join(folder, "x.svg"), os.path.join(folder, "x.dot")
            ours_wall, ours_cpu = timed([args.cli, "graph", project, "-o", svg])
            with open(svg, "rb") as f:
                drawn = len(set(re.findall(rb"<title>r([0-9]+)</title>", f.read())))
            subprocess.run([args.cli, "graph", project, "-o", text], check=True, capture_output=True)
            measured = dot and str(radios) in args.dot_sizes.split(",")
            theirs_wall, theirs_cpu = timed([dot, "-Tsvg", "-o", os.path.join(folder, "dot.svg"), text],
                                            args.dot_limit) if measured else (float("nan"), float("nan"))
            ratio = ours_cpu / theirs_cpu if theirs_cpu == theirs_cpu else float("nan")
            bound = "<" if theirs_cpu == float("inf") else " "
            verdicts = []
            seconds, share = goals.get(radios, (None, None))
            if seconds is not None:
                verdicts.append("<= %g s: %s" % (seconds, "met" if ours_wall <= seconds else "NOT met"))
            if share is not None:
                verdicts.append("<= %g x dot: %s" % (share, "met" if ratio <= share else "NOT met"))
            if drawn < radios:
                verdicts.append("only %d radios drawn: NOT met" % drawn)
            print("%-8d %12.2f %12.2f %12s %12s %9s%s  %s" % (
                radios, ours_wall, ours_cpu, "> %g" % args.dot_limit if theirs_wall == float("inf") else
                "%.2f" % theirs_wall, "> %g" % args.dot_limit if theirs_cpu == float("inf") else "%.2f" % theirs_cpu,
                bound, "%.4f" % ratio, "; ".join(verdicts) or "-"))
            results.append({"radios": radios, "ours_wall": ours_wall, "ours_cpu": ours_cpu,
                            "dot_wall": theirs_wall, "dot_cpu": theirs_cpu, "radios_drawn": drawn})
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
