#!/usr/bin/env python3
"""Compares our .cfg files with Python's own pickle, protocol 4, both ways.

    pickle_oracle.py ORACLE_TOOL WORK_DIR

1. The tool writes every case as a .cfg file and a description of its document.
2. Python builds the same document (key texts interned, every value text a
   distinct object), and pickle.dumps(doc, protocol=4) must equal our bytes.
3. pickle.loads of our file must give the same document, entries in the same order.
4. Python's own bytes, read back by the tool, must give the same document.
5. Files only Python writes (shared maps, repeated short texts) load in the tool;
   files holding anything outside the subset are refused by the tool.
6. Parameter texts (the AES key) keep their bytes: characters U+0000..U+00FF in Python.
"""
import json
import os
import pickle
import struct
import subprocess
import sys

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def fresh(text):
    """A text object of its own (CPython shares "" and one-character texts anyway)."""
    if len(text) < 2:
        return text
    return text[:1] + text[1:]


def build(desc):
    if desc is None or isinstance(desc, bool):
        return desc
    if "i" in desc:
        return int(desc["i"])
    if "r" in desc:
        return struct.unpack(">d", bytes.fromhex(desc["r"]))[0]
    if "s" in desc:
        return fresh(desc["s"])
    result = {}
    for key, value in desc["m"]:
        k = sys.intern(key["s"]) if "s" in key else int(key["i"])
        result[k] = build(value)
    return result


def describe(value):
    """The tool's description of a Python value (raises on kinds outside the subset)."""
    if value is None or isinstance(value, bool):
        return value
    if isinstance(value, int):
        return {"i": str(value)}
    if isinstance(value, float):
        return {"r": struct.pack(">d", value).hex()}
    if isinstance(value, str):
        return {"s": value}
    if isinstance(value, dict):
        entries = []
        for k, v in value.items():
            if isinstance(k, bool) or not isinstance(k, (int, str)):
                raise TypeError("key of kind %s" % type(k).__name__)
            entries.append([{"s": k} if isinstance(k, str) else {"i": str(k)}, describe(v)])
        return {"m": entries}
    raise TypeError("value of kind %s" % type(value).__name__)


class Thing:
    """Any class instance: its pickle names a class, which the tool must refuse."""


def run_tool(tool, *args):
    out = subprocess.run([tool, *args], capture_output=True, check=False)
    return out.returncode, out.stdout.decode("utf-8")


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def check_cases(tool, work):
    cases_dir = os.path.join(work, "ours")
    code, _ = run_tool(tool, "write", cases_dir)
    if code != 0:
        fail("the tool could not write its cases")
        return
    names = sorted(n[:-5] for n in os.listdir(cases_dir) if n.endswith(".json"))
    if len(names) < 40:
        fail("only %d cases written" % len(names))
    several_frames = False
    for name in names:
        with open(os.path.join(cases_dir, name + ".json"), encoding="utf-8") as f:
            case = json.load(f)
        with open(os.path.join(cases_dir, name + ".cfg"), "rb") as f:
            ours = f.read()
        doc = build(case["document"])
        theirs = pickle.dumps(doc, protocol=4)
        if ours.count(b"\x95") > 1 and len(ours) > 65536:
            several_frames = True
        if case["pythonSingletons"]:
            # Python refers back to its one empty text; we write every value text out.
            if theirs == ours:
                fail("%s: expected Python to differ by memo references" % name)
        elif theirs != ours:
            at = first_difference(theirs, ours)
            fail("%s: bytes differ at offset %d (python %d bytes, ours %d): python %s ours %s"
                 % (name, at, len(theirs), len(ours), theirs[at:at + 12].hex(), ours[at:at + 12].hex()))
        # pickle.loads of our file gives the same document, in the same order.
        loaded = pickle.loads(ours)
        if describe(loaded) != case["document"]:
            fail("%s: pickle.loads of our file gives another document" % name)
        # Our reader takes Python's bytes.
        path = os.path.join(work, "python-" + name + ".cfg")
        with open(path, "wb") as f:
            f.write(theirs)
        code, out = run_tool(tool, "read", path)
        if code != 0 or json.loads(out) != case["document"]:
            fail("%s: the tool reads Python's file differently: %s" % (name, out[:200]))
    if not several_frames:
        fail("no case spans several frames")
    print("%d cases compared" % len(names))


def check_python_only_files(tool, work):
    shared = {"c": 1, "d": "shared map"}
    accepted = {
        "shared_map": {"a": shared, "b": shared},
        "short_texts_repeated": {"a": "", "b": "", "c": "x", "d": "x", "e": {"x": "x"}},
        "pickled_with_negative_long": {"n": -(2 ** 63), "m": 2 ** 63 - 1},
        "unicode_keys": {"\u00e8\u20ac\U0001F4E1": "\u00e8" * 300},
        "big_text_then_more": {"t": "\u00e9" * 40000, "u": "after"},
    }
    for name, doc in accepted.items():
        path = os.path.join(work, "accept-" + name + ".cfg")
        with open(path, "wb") as f:
            f.write(pickle.dumps(doc, protocol=4))
        code, out = run_tool(tool, "read", path)
        if code != 0 or json.loads(out) != describe(doc):
            fail("%s: the tool does not read it as Python does: %s" % (name, out[:200]))

    refused = {
        "list": {"a": [1, 2]},
        "tuple": {"a": (1, 2)},
        "bytes": {"AES_KEY": b"0123456789abcdef"},
        "set": {"a": {1, 2}},
        "object": {"a": Thing()},
        "integer_of_65_bits": {"a": 2 ** 64},
        "negative_integer_of_65_bits": {"a": -(2 ** 63) - 1},
        "boolean_key": {True: 1},
        "real_key": {1.5: 1},
        "not_a_map": [1],
        "protocol_2": None,
        "protocol_5": None,
    }
    for name, doc in refused.items():
        if name == "protocol_2":
            data = pickle.dumps({"a": 1}, protocol=2)
        elif name == "protocol_5":
            data = pickle.dumps({"a": 1}, protocol=5)
        else:
            data = pickle.dumps(doc, protocol=4)
        path = os.path.join(work, "refuse-" + name + ".cfg")
        with open(path, "wb") as f:
            f.write(data)
        code, out = run_tool(tool, "read", path)
        if code != 1 or not out.startswith("ERROR: "):
            fail("%s: the tool should refuse it, gave: %s" % (name, out[:200]))

    # Hand-made files in the subset that Python's writer never produces: Python
    # and the tool must read them alike.
    crafted = {
        "long_binget_low_index": b"\x80\x04}\x94(\x8c\x01a\x94K\x01\x8c\x01b\x94K\x02j\x01\x00\x00\x00K\x03u.",
        "map_changed_through_reference": b"\x80\x04}\x94(\x8c\x01a\x94}\x94\x8c\x01b\x94h\x02\x8c\x01c\x94K\x01su.",
        "frames_split_anywhere": b"\x80\x04\x95\x02\x00\x00\x00\x00\x00\x00\x00}\x94\x95\x07\x00\x00\x00\x00\x00\x00\x00\x8c\x01a\x94\x89s.",
        "long1_redundant_sign": b"\x80\x04}\x94\x8c\x01a\x94\x8a\x0a" + b"\xff" * 10 + b"s.",
    }
    for name, data in crafted.items():
        path = os.path.join(work, "crafted-" + name + ".cfg")
        with open(path, "wb") as f:
            f.write(data)
        expected = describe(pickle.loads(data))
        code, out = run_tool(tool, "read", path)
        if code != 0 or json.loads(out) != expected:
            fail("%s: Python reads %s, the tool %s" % (name, expected, out[:200]))


def check_parameter_texts(tool, work):
    cases_dir = os.path.join(work, "ours")
    # Our file: the key bytes arrive in Python as characters of the same codes.
    with open(os.path.join(cases_dir, "single_radio.cfg"), "rb") as f:
        doc = pickle.loads(f.read())
    key = doc["configurazione"]["AES_KEY"]
    code, out = run_tool(tool, "read-config", os.path.join(cases_dir, "single_radio.cfg"))
    held = dict((k, v) for k, v in json.loads(out)["parameters"])
    if code != 0 or bytes.fromhex(held["AES_KEY"]["bytes"]) != key.encode("latin-1"):
        fail("AES_KEY: Python sees %r, the tool holds %s" % (key, held.get("AES_KEY")))
    if len(key) != 16:
        fail("AES_KEY: Python sees %d characters, not 16" % len(key))

    # A file of the older tool: the key as it was typed, accented letters included.
    typed = "Chiav\u00e8-s\u00e9greta\u00ff!"
    single = {
        "configurazione": {"deviceMode": 3, "AES": True, "AES_KEY": typed, "freq_A_rx": 869.4125},
        "modello": {"modelName": "k88-a [ rm - 868 mhz ]", "internalModelNumber": 13},
        "informazioniAggiuntive": {"bootloaderVer": None, "firmwareVer": None, "radioType": None},
    }
    path = os.path.join(work, "older-single.cfg")
    with open(path, "wb") as f:
        f.write(pickle.dumps(single, protocol=4))
    code, out = run_tool(tool, "read-config", path)
    if code != 0:
        fail("older single-radio file refused: %s" % out)
    else:
        result = json.loads(out)
        held = dict((k, v) for k, v in result["parameters"])
        if result["kind"] != "single" or result["model"] != 13:
            fail("older single-radio file: %s" % out)
        if bytes.fromhex(held["AES_KEY"]["bytes"]) != typed.encode("latin-1"):
            fail("older single-radio file: AES_KEY held as %s" % held["AES_KEY"])

    # A key character that has no single byte is refused with a reason.
    single["configurazione"]["AES_KEY"] = "\u20ac" * 16
    with open(path, "wb") as f:
        f.write(pickle.dumps(single, protocol=4))
    code, out = run_tool(tool, "read-config", path)
    if code != 1 or "AES_KEY" not in out:
        fail("a key with the euro sign should be refused: %s" % out)

    # A project of the older tool: radios in file order, first-radio model by name.
    project = {"projectName": "P", "configurazione": {},
               "radios": {"b": {"configurazione": {"AES_KEY": ""}, "modello": {"modelName": "K85-T [ RTU - 169 MHz ]", "internalModelNumber": 11}},
                          "a": {"configurazione": {"AES_KEY": ""}, "modello": {"modelName": "K88-B [ RD - 868 MHz ]", "internalModelNumber": 14}}}}
    with open(path, "wb") as f:
        f.write(pickle.dumps(project, protocol=4))
    code, out = run_tool(tool, "read-config", path)
    if code != 0:
        fail("older project refused: %s" % out)
    else:
        result = json.loads(out)
        if result["kind"] != "project" or [r["name"] for r in result["radios"]] != ["b", "a"] or \
                [r["model"] for r in result["radios"]] != [11, 14]:
            fail("older project read as %s" % out)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 64
    tool, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    check_cases(tool, work)
    check_python_only_files(tool, work)
    check_parameter_texts(tool, work)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("all agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
