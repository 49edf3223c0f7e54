#!/usr/bin/env python3
"""A production line against simulated modems: ondaris-cli station on three
ports with three units each, against one port with three units, in one run.

Each port is an ondaris-modem-sim with a control FIFO. The script plays the
operator: when a port says it waits for a modem, the next unit goes in; when
the port has logged a unit, the unit is taken away. The time is from the start
of ondaris-cli to the last unit's line. Goal: three ports at most 1.2 x one.

    bench/station_line.py --cli build/cli/ondaris-cli --sim build/tools/modem-sim/ondaris-modem-sim
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TEMPLATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "k88a.cfg")
UNITS_PER_PORT = 3


def run_line(cli, sim, ports, folder):
    places = []
    for i in range(ports):
        fifo = os.path.join(folder, f"control{i}")
        link = os.path.join(folder, f"ttyLINE{i}")
        os.mkfifo(fifo)
        process = subprocess.Popen([sim, "--model", "K88-A", "--firmware", "new", "--link", link,
                                    "--control", fifo, "--unplugged"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if process.stdout.readline().strip() != link:
            sys.exit("the simulator did not start")
        writer = open(fifo, "w", buffering=1)
        places.append({"process": process, "writer": writer, "link": link, "plugged": 0, "present": False})
    # A radio for every unit, from the example radio and a plan.
    project = os.path.join(folder, "line.cfg")
    plan = os.path.join(folder, "line.csv")
    with open(plan, "w") as out:
        out.write("name,deviceAddress\n")
        for unit in range(ports * UNITS_PER_PORT):
            out.write(f"unit-{unit + 1},{unit + 1}\n")
    subprocess.run([cli, "project", "new", project, "--template", TEMPLATE, "--plan", plan], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    by_link = {place["link"]: place for place in places}
    arguments = [cli, "station", project, "--json"]
    for place in places:
        arguments += ["--port", place["link"]]
    started = time.monotonic()
    station = subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    ended_units = 0
    last_unit = started
    for line in station.stdout:
        event = json.loads(line)
        if "port" not in event:
            break
        place = by_link.get(event["port"])
        if place is None:
            continue
        if event["state"] == "waiting for a modem" and not place["present"] and place["plugged"] < UNITS_PER_PORT:
            place["plugged"] += 1
            place["present"] = True
            place["writer"].write(f"plug --state {folder}/unit-{ports}-{event['port'][-1]}-{place['plugged']}.bin\n")
        elif event["result"] is not None:
            ended_units += 1
            last_unit = time.monotonic()
            place["writer"].write("unplug\n")
            place["present"] = False
            if event["result"] != "verified":
                sys.exit(f"a unit was not verified: {event}")
            if ended_units == ports * UNITS_PER_PORT:
                station.send_signal(signal.SIGINT)
    station.wait()
    for place in places:
        place["writer"].close()
        place["process"].terminate()
        place["process"].wait()
    if ended_units != ports * UNITS_PER_PORT:
        sys.exit(f"{ended_units} units ended, not {ports * UNITS_PER_PORT}")
    return last_unit - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--sim", required=True)
    options = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="ondaris-station-bench-")
    try:
        one_folder = os.path.join(folder, "one")
        three_folder = os.path.join(folder, "three")
        os.makedirs(one_folder)
        os.makedirs(three_folder)
        one = run_line(options.cli, options.sim, 1, one_folder)
        three = run_line(options.cli, options.sim, 3, three_folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"one port, {UNITS_PER_PORT} units:     {one:6.2f} s")
    print(f"three ports, {UNITS_PER_PORT} units each: {three:6.2f} s")
    print(f"ratio three / one: {three / one:.2f} (goal <= 1.2)")


if __name__ == "__main__":
    main()
