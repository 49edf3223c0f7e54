#!/usr/bin/env python3
"""Large and hostile inputs for the project checks, timed through ondaris-cli.

  plan     a plan of N lines (default 20,000) for 'project new' whose addresses
           repeat: every address 1-250 of system code 7 is taken by N/250 radios,
           so the duplicate-address rule has hundreds of radios per finding and
           the network rules see every radio as a neighbour of every other.
  project  a project of N radios (default 40,000) in one system code, made by
           python3: every address repeated, half the radios with AES on, a
           quarter on another channel.

  one system code   10,000 radios in one system code, as `project` makes them and
           once more with an AES key of its own for every radio (every radio a
           profile of its own for the network rules), and 10,000 868 MHz radios with
           keys of their own of which only the last two share no channel; goal:
           each checked in under 1 s.

  sound    a sound plant of 3,000 radios (200 system codes of 15, each with a
           5-row ModBus routing table naming radios of its own system), whose
           check must stay as fast as it was.

Usage: hostile_inputs.py --cli build/cli/ondaris-cli --template examples/k88a.cfg
       [--plan-lines N] [--radios N]
Prints the wall time and exit status of each run; the findings' lines are
counted, not printed.
"""
import argparse
import json
import os
import pickle
import subprocess
import tempfile
import time


def write_plan(path, lines):
    with open(path, "w") as f:
        f.write("name,systemCode,deviceAddress,targetAddress\n")
        for i in range(lines):
            f.write("radio-%d,7,%d,%d\n" % (i + 1, i % 250 + 1, (i + 1) % 250 + 1))


def write_project(path, radios, own_keys=False):
    """Radios that hold only what the modem needs and their addresses, as a
    script writes them; K85-A, so that 40,000 of them stay a file of a few MB."""
    model = {"modelName": "K85-A [ RM - 169 MHz ]", "internalModelNumber": 10}
    key = "0123456789abcdef"
    entries = {}
    for i in range(radios):
        configuration = {
            "safeOutTimer": 0, "canalization": 1, "deviceMode": 3, "powerLevel": 2, "ACK": False,
            # a quarter of the radios on channels the others do not use
            "activeChannels": 2 if i % 4 == 3 else 1,
            "systemCode": 7, "deviceAddress": i % 250 + 1, "targetAddress": (i + 1) % 250 + 1,
            "AES": own_keys or i % 2 == 0,
            "AES_KEY": "k%015d" % i if own_keys else key if i % 2 == 0 else "",
        }
        entries["r%d" % (i + 1)] = {"configurazione": configuration, "modello": model}
    with open(path, "wb") as f:
        pickle.dump({"projectName": "hostile", "radios": entries}, f, protocol=4)


def write_sound(path, template, radios=3000, per_system=15):
    with open(template, "rb") as f:
        single = pickle.load(f)
    entries = {}
    for i in range(radios):
        configuration = dict(single["configurazione"])
        own = i % per_system + 1
        configuration["systemCode"] = i // per_system + 1
        configuration["deviceAddress"] = own
        configuration["targetAddress"] = own % per_system + 1
        configuration["deviceMode"] = 2
        table = {}
        for k in range(5):
            row = {"idNodo": k + 1, "idTarget": (own + k) % per_system + 1, "systemId": i // per_system + 1}
            for d in range(1, 9):
                row["digipeater%d" % d] = 0
            table[k] = row
        configuration["modBus_routingTable"] = table
        configuration["internalNodeAddress"] = 0
        entries["Pozzo %d" % (i + 1)] = {"configurazione": configuration, "modello": dict(single["modello"])}
    with open(path, "wb") as f:
        pickle.dump({"projectName": "sound plant", "radios": entries}, f, protocol=4)


def write_late(path, template, radios=10000):
    """868 MHz radios on two channels, each with an AES key of its own; the last
    two radios keep one channel each, a different one, so theirs is the only pair
    that shares no channel."""
    with open(template, "rb") as f:
        single = pickle.load(f)
    entries = {}
    for i in range(radios):
        configuration = dict(single["configurazione"])
        configuration.update({"systemCode": 7, "deviceAddress": i % 250 + 1, "targetAddress": (i + 1) % 250 + 1,
                              "activeChannels": 1 if i == radios - 2 else 2 if i == radios - 1 else 3,
                              "freq_A_rx": 868.1, "freq_A_tx": 868.1, "freq_B_rx": 868.3, "freq_B_tx": 868.3,
                              "AES": True, "AES_KEY": "k%015d" % i})
        entries["r%d" % i] = {"configurazione": configuration, "modello": dict(single["modello"])}
    with open(path, "wb") as f:
        pickle.dump({"projectName": "late pair", "radios": entries}, f, protocol=4)


TIMEOUT = 60.0


def timed(command):
    """Wall seconds, exit status and lines of output; a run past TIMEOUT is
    stopped and reported as taking longer, with the status None."""
    start = time.perf_counter()
    try:
        result = subprocess.run(command, capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return float("inf"), None, 0
    seconds = time.perf_counter() - start
    lines = result.stdout.count(b"\n") + result.stderr.count(b"\n")
    return seconds, result.returncode, lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--template", required=True)
    parser.add_argument("--plan-lines", type=int, default=20000)
    parser.add_argument("--radios", type=int, default=40000)
    parser.add_argument("--json", help="also write the figures here")
    args = parser.parse_args()
    figures = {}
    with tempfile.TemporaryDirectory(prefix="ondaris-hostile-") as directory:
        plan = os.path.join(directory, "plan.csv")
        write_plan(plan, args.plan_lines)
        seconds, status, lines = timed([args.cli, "project", "new", os.path.join(directory, "out.cfg"),
                                        "--template", args.template, "--plan", plan])
        print("project new, %d-line plan: %.2f s, exit %d, %d lines of output" % (args.plan_lines, seconds, status,
                                                                                 lines))
        sound = os.path.join(directory, "sound.cfg")
        write_sound(sound, args.template)
        best = min(timed([args.cli, "check", sound])[0] for _ in range(5))
        seconds, status, lines = timed([args.cli, "check", sound])
        print("check, sound plant of 3000 radios: best of 5 %.3f s, exit %d, %d lines of output" % (best, status,
                                                                                                   lines))
        for what in ("", ", each with its own AES key", ", own keys, the only pair sharing no channel the last"):
            project = os.path.join(directory, "one.cfg")
            if what.startswith(", own keys"):
                write_late(project, args.template)
            else:
                write_project(project, 10000, bool(what))
            best = min(timed([args.cli, "check", project])[0] for _ in range(3))
            print("check, 10000 radios in one system code%s: best of 3 %.3f s, goal < 1 s: %s" % (
                what, best, "met" if best < 1.0 else "NOT met"))
            figures["one system code" + what] = best
        project = os.path.join(directory, "project.cfg")
        write_project(project, args.radios)
        seconds, status, lines = timed([args.cli, "check", project])
        print("check, %d radios (%d bytes): %.2f s, exit %d, %d lines of output" % (
            args.radios, os.path.getsize(project), seconds, status, lines))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(figures, f, indent=2)


if __name__ == "__main__":
    main()
