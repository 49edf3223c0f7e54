#!/usr/bin/env python3
"""Compares our text form of configurations with Python's own readers.

    toml_oracle.py ORACLE_TOOL WORK_DIR

For every configuration the tool writes as a .cfg file (the pickle oracle's
cases) and for configurations that Python itself pickles (as the older tool
did, None values and a project with a stray parameter map included):

1. The tool converts the .cfg to .toml; Python's tomllib must read that text
   as the same document that pickle.load gives for the .cfg: entries in the same
   order, booleans as booleans, integers as integers, reals to the bit, texts
   (NUL and control characters too) to the character.
2. The .toml converted back gives the .cfg's bytes; converted again, the same text.
3. Documents the text cannot hold (more routing rows than a modem holds, a
   document that is no configuration) are refused, and nothing is written.
"""
import math
import os
import pickle
import struct
import subprocess
import sys
import tomllib

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def convert(tool, source, target):
    if os.path.exists(target):
        os.remove(target)
    out = subprocess.run([tool, "convert", source, target], capture_output=True, check=False)
    return out.returncode, out.stdout.decode("utf-8", "replace")


def same(a, b):
    """Equal, kind for kind: True is not 1, 1 is not 1.0, reals to the bit."""
    if type(a) is not type(b):
        return False
    if isinstance(a, float):
        return struct.pack(">d", a) == struct.pack(">d", b)
    if isinstance(a, dict):
        return list(a.keys()) == list(b.keys()) and all(same(a[k], b[k]) for k in a)
    return a == b


def from_text_value(value, routing):
    if isinstance(value, dict) and not value:
        return None  # {} stands for no value
    if routing and isinstance(value, list):
        rows = {}
        for row in value:
            row = dict(row)
            number = row.pop("row")
            rows[number] = row
        return rows
    return value


def from_text_parameters(table):
    return {k: from_text_value(v, k == "modBus_routingTable") for k, v in table.items()}


def from_text_record(table):
    return {k: from_text_value(v, False) for k, v in table.items()}


def from_text(doc):
    """The document a text stands for, by the text form's rules, read by tomllib."""
    if doc.pop("format", None) != "ondaris-configuration":
        raise ValueError("no format")
    if doc.pop("version", None) != 1:
        raise ValueError("no version 1")
    result = {}
    for key, value in doc.items():
        if key == "configurazione":
            result[key] = from_text_parameters(value)
        elif key in ("modello", "informazioniAggiuntive"):
            result[key] = from_text_record(value)
        elif key == "radios":
            radios = {}
            for radio in value:
                radio = dict(radio)
                name = radio.pop("name")
                radios[name] = {k: (from_text_parameters(v) if k == "configurazione" else from_text_record(v))
                                for k, v in radio.items()}
            result[key] = radios
        else:
            result[key] = value
    return result


def too_many_rows(document):
    def tables(doc):
        if "configurazione" in doc:
            yield doc["configurazione"].get("modBus_routingTable")
        for radio in doc.get("radios", {}).values():
            yield radio["configurazione"].get("modBus_routingTable")
    return any(isinstance(t, dict) and len(t) > 255 for t in tables(document))


def check_file(tool, work, name, cfg_path):
    with open(cfg_path, "rb") as f:
        cfg = f.read()
    document = pickle.loads(cfg)
    text_path = os.path.join(work, name + ".toml")
    code, out = convert(tool, cfg_path, text_path)
    if too_many_rows(document):
        if code != 1 or "255" not in out or os.path.exists(text_path):
            fail("%s: a table of more than 255 rows should be refused: %s" % (name, out))
        return "refused"
    if code != 0:
        fail("%s: not converted: %s" % (name, out))
        return "failed"
    with open(text_path, "rb") as f:
        text = f.read()
    try:
        seen = from_text(tomllib.loads(text.decode("utf-8")))
    except Exception as error:  # tomllib refuses it, or it breaks the layout
        fail("%s: tomllib cannot read our text: %s" % (name, error))
        return "failed"
    if not same(seen, document):
        fail("%s: tomllib reads another document than pickle.load gives" % name)
    back_path = os.path.join(work, name + "-back.cfg")
    code, out = convert(tool, text_path, back_path)
    if code != 0:
        fail("%s: our text is refused: %s" % (name, out))
        return "failed"
    with open(back_path, "rb") as f:
        if f.read() != cfg:
            fail("%s: .cfg -> .toml -> .cfg changes the bytes" % name)
    again_path = os.path.join(work, name + "-again.toml")
    code, out = convert(tool, back_path, again_path)
    with open(again_path, "rb") as f:
        if code != 0 or f.read() != text:
            fail("%s: .toml -> .cfg -> .toml changes the text" % name)
    return "converted"


def python_made():
    """Configurations pickled by Python, as the older tool wrote them (its keys
    are literals of its code, so Python holds each key text once)."""
    single = {
        "configurazione": {"safeOutTimer": 0, "canalization": 1, "deviceMode": 2, "slaveMaster": True,
                           "powerLevel": 2, "ACK": 1, "activeChannels": 17, "bandInUse": 3,
                           "AES": True, "AES_KEY": "Chiav\u00e8\x00s\u00e9greta\u00ff\x1f",
                           "freq_A_rx": 869.4125, "freq_A_tx": 869.4125, "freq_B_rx": 0.1,
                           "freq_B_tx": 869.4625, "freq_C_rx": 869.5125, "freq_C_tx": 869.5125,
                           "radioVhfUhf": True, "counter": 4294967295,
                           "modBus_routingTable": {0: {"idNodo": 5, "idTarget": 2, "systemId": 1,
                                                       **{sys.intern("digipeater%d" % i): i for i in range(1, 9)}},
                                                   7: {"idNodo": 9, "idTarget": 3, "systemId": 1,
                                                       **{sys.intern("digipeater%d" % i): 0 for i in range(1, 9)}}}},
        "modello": {"modelName": "k88-a [ rm - 868 mhz ]", "internalModelNumber": 13},
        "informazioniAggiuntive": {"bootloaderVer": None, "firmwareVer": None, "radioType": None},
    }
    project = {"projectName": "P", "configurazione": {},
               "radios": {"b": {"configurazione": {"safeOutTimer": 0, "canalization": 0, "deviceMode": 3,
                                                   "powerLevel": 2, "ACK": False, "activeChannels": 1,
                                                   "AES_KEY": "", "modBus_routingTable": None},
                                "modello": {"modelName": "K85-T [ RTU - 169 MHz ]", "internalModelNumber": 11}}}}
    return {"python-single": single, "python-project": project}


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 64
    tool, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    ours = os.path.join(work, "ours")
    if subprocess.run([tool, "write", ours], capture_output=True).returncode != 0:
        fail("the tool could not write its cases")
        return 1
    counts = {}
    for name in sorted(n[:-4] for n in os.listdir(ours) if n.endswith(".cfg")):
        path = os.path.join(ours, name + ".cfg")
        with open(path, "rb") as f:
            document = pickle.loads(f.read())
        configuration = isinstance(document, dict) and (
            "projectName" in document or ("configurazione" in document and "modello" in document))
        if not configuration:
            # No configuration: refused, nothing written.
            target = os.path.join(work, name + ".toml")
            code, out = convert(tool, path, target)
            if code != 1 or os.path.exists(target):
                fail("%s: no configuration, yet converted: %s" % (name, out))
            counts["no configuration"] = counts.get("no configuration", 0) + 1
            continue
        result = check_file(tool, work, name, path)
        counts[result] = counts.get(result, 0) + 1
    for name, document in python_made().items():
        path = os.path.join(work, name + ".cfg")
        with open(path, "wb") as f:
            f.write(pickle.dumps(document, protocol=4))
        result = check_file(tool, work, name, path)
        counts[result] = counts.get(result, 0) + 1
    print(counts)
    if counts.get("converted", 0) < 8 or counts.get("refused", 0) < 2:
        fail("too few cases: %s" % counts)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("all agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
