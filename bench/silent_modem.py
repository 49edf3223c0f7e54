#!/usr/bin/env python3
"""Prints, per modem operation, the worst time the fault matrix's silent-modem
cases took to give up, from the JSON report of the end-to-end tests:

    silent_modem.py REPORT.json

Each case records wall_ms, the time from the start of the operation to its
result. In the programming case the modem goes silent after the erase and the
first record, so its time is the time after the modem went silent, give or take
those two exchanges (a few tens of ms)."""
import json
import sys

TARGET_MS = 5000
LABELS = {
    "Search": "search for a modem",
    "Read": "configuration read",
    "Write": "configuration write",
    "Counter": "counter write and read",
    "Programming": "programming (after the modem went silent)",
    "Verification": "verification",
    "LinkTestTick": "link-test tick",
}


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 64
    with open(sys.argv[1]) as f:
        report = json.load(f)
    worst = {}  # operation -> (ms, case, passed)
    for suite in report.get("testsuites", []):
        for test in suite.get("testsuite", []):
            name = test.get("value_param", "") or test.get("name", "")
            full = test.get("name", "")
            if "wall_ms" not in test:
                continue
            parts = full.split("/")[-1].split("_") if "/" in full else name.split("_")
            if len(parts) < 3:
                continue
            operation = parts[1]
            ms = int(test["wall_ms"])
            passed = not test.get("failures")
            if operation not in worst or ms > worst[operation][0]:
                worst[operation] = (ms, parts[0], passed)
    if not worst:
        print("no silent-modem case ran: see the log beside the report")
        return 1
    print("%-44s %9s  %-12s %s" % ("operation", "worst ms", "firmware", "target <= %d ms" % TARGET_MS))
    for operation in LABELS:
        if operation not in worst:
            continue
        ms, generation, passed = worst[operation]
        print("%-44s %9d  %-12s %s%s" % (LABELS[operation], ms, generation, "met" if ms <= TARGET_MS else "NOT met",
                                         "" if passed else "  (the case failed)"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
