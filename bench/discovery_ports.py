#!/usr/bin/env python3
"""Times `ondaris-cli discover` over one and over four silent simulated modems
in one run and prints the ratio against the goal (four ports at most 1.2 x the
time of one):

    discovery_ports.py --cli ONDARIS-CLI --sim ONDARIS-MODEM-SIM [--model K88-A] [--runs N]

Each port is a simulator started with `--silent-after 0`: the port opens and
takes every byte, and nothing ever answers, so every try waits out its
time-outs. Whole processes, timed by the wall clock; the median of N runs
(default 1: a silent port takes about 16 s)."""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

GOAL = 1.2
PORTS = 4


def start_silent(sim, model, link):
    process = subprocess.Popen([sim, "--model", model, "--firmware", "new", "--link", link, "--silent-after", "0"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    # The simulator prints the link's path once it is ready.
    if not process.stdout.readline().strip():
        process.kill()
        raise RuntimeError("the simulator did not start")
    return process


def timed_discovery(cli, model, links):
    command = [cli, "discover", "--model", model, "--json"]
    for link in links:
        command += ["--port", link]
    start = time.monotonic()
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    seconds = time.monotonic() - start
    # Exit status 1: no modem found, as it must be on silent ports.
    if run.returncode != 1 or run.stdout.count('"found": false') + run.stdout.count('"found":false') < len(links):
        raise RuntimeError("unexpected discovery result (exit %d): %s" % (run.returncode, run.stdout[:300]))
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--model", default="K88-A")
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="ondaris-discovery-")
    links = [os.path.join(folder, "ttySILENT%d" % i) for i in range(PORTS)]
    sims = []
    try:
        for link in links:
            sims.append(start_silent(args.sim, args.model, link))
        one, four = [], []
        # Alternated, so a change in the machine's load touches both sides alike.
        for _ in range(args.runs):
            one.append(timed_discovery(args.cli, args.model, links[:1]))
            four.append(timed_discovery(args.cli, args.model, links))
    finally:
        for sim in sims:
            sim.terminate()
        for sim in sims:
            sim.wait()
    t1, t4 = statistics.median(one), statistics.median(four)
    ratio = t4 / t1
    print("%-46s %9s  %s" % ("discovery, model %s, silent ports" % args.model, "wall s", "(median of %d)" % args.runs))
    print("%-46s %9.2f" % ("1 port", t1))
    print("%-46s %9.2f" % ("%d ports" % PORTS, t4))
    print("%-46s %9.3f  goal <= %.1f: %s" % ("ratio %d ports / 1 port" % PORTS, ratio, GOAL,
                                            "met" if ratio <= GOAL else "NOT met"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
