#!/usr/bin/env python3
"""Checks our Intel HEX handling against files written by srec_cat.

    hex_oracle.py ORACLE_TOOL WORK_DIR

Random images are turned into HEX files by srec_cat; the firmware check must
accept the ones the programmer can send and refuse the others at the right line,
and the records as the programmer reads them must carry exactly the image bytes
at their addresses.
"""
import json
import os
import random
import shutil
import subprocess
import sys

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def srec_cat(work, name, chunks, extra=()):
    """chunks: list of (address, bytes). Returns the HEX file path."""
    args = ["srec_cat"]
    for i, (address, data) in enumerate(chunks):
        path = os.path.join(work, "%s-%d.bin" % (name, i))
        with open(path, "wb") as f:
            f.write(data)
        args += [path, "-binary", "-offset", hex(address)]
    out = os.path.join(work, name + ".hex")
    args += ["-o", out, "-intel", *extra]
    subprocess.run(args, check=True)
    return out


def tool_hex(tool, path):
    out = subprocess.run([tool, "hex", path], capture_output=True, check=False)
    return json.loads(out.stdout.decode("utf-8"))


def memory_of(records):
    memory = {}
    for address, data in records:
        for i, b in enumerate(bytes.fromhex(data)):
            memory[address + i] = b
    return memory


def expected_memory(chunks):
    memory = {}
    for address, data in chunks:
        for i, b in enumerate(data):
            memory[address + i] = b
    return memory


def word_sum(data):
    """Little-endian words from the first byte on, modulo 65536."""
    return sum(b if i % 2 == 0 else b * 256 for i, b in enumerate(data)) & 0xFFFF


def verification_verdict(path):
    """Whether the modem's sum over 0x2000 up to the end of the last flash record
    can equal the image sum once the file is programmed, and if not, the line of
    the first record that goes back, or else breaks one even-aligned run of
    records from 0x2000 on.
    Worked out here from the records alone, apart from the program's check."""
    with open(path) as f:
        lines = f.read().splitlines()
    pending = 0
    writes = []  # (line, address, data, through an extended address)
    image_sum = 0
    end = 0x2000
    for number, line in enumerate(lines, 1):
        count, address, kind = int(line[1:3], 16), int(line[3:7], 16), int(line[7:9], 16)
        data = bytes.fromhex(line[9:9 + 2 * count])
        if kind == 4:
            pending = int.from_bytes(data, "little") << 8
        elif kind == 0 and pending:
            if pending + address < 0x10000:
                writes.append((number, pending + address, data, True))
            pending = 0
        elif kind == 0:
            writes.append((number, address, data, False))
            image_sum = (image_sum + word_sum(data)) & 0xFFFF
            end = address + count
    flash = bytearray(b"\xff" * 0x10000)
    for _, address, data, _ in writes:
        for i, b in enumerate(data):
            flash[address + i] &= b
    if word_sum(flash[0x2000:end]) == image_sum:
        return True, 0
    # First a record that goes back, or writes the summed range the other way;
    # then a gap or an odd start in the run of records from 0x2000.
    previous_stop = None
    for number, address, data, extended in writes:
        if extended:
            if address < end and address + len(data) > 0x2000:
                return False, number
            continue
        if previous_stop is not None and address < previous_stop:
            return False, number
        previous_stop = address + len(data)
    reached = 0x2000
    for number, address, data, extended in writes:
        if extended:
            continue
        if address != reached or (address - 0x2000) % 2:
            return False, number
        reached = address + len(data)
    return False, 0


def check_good(tool, work, name, chunks, extra=(), line_end=None):
    """A file the programmer can send whole. The check accepts it when the
    verification can confirm it, and otherwise refuses it at the record that
    makes the sums differ; either way the records carry the image."""
    path = srec_cat(work, name, chunks, extra)
    if line_end is not None:
        with open(path, "rb") as f:
            text = f.read().replace(b"\r\n", b"\n").replace(b"\n", line_end)
        with open(path, "wb") as f:
            f.write(text)
    result = tool_hex(tool, path)
    verifiable, bad_line = verification_verdict(path)
    if verifiable and not result["ok"]:
        fail("%s: refused: %s" % (name, result["reason"]))
        return
    if not verifiable and (result["ok"] or result["badLine"] != bad_line or not result["reason"]):
        fail("%s: the verification cannot confirm it, expected a refusal at line %d, got %s" % (name, bad_line, result))
        return
    flash = memory_of(result["flash"])
    config = memory_of(result["config"])
    wanted_flash = expected_memory([c for c in chunks if c[0] < 0x10000])
    wanted_config = expected_memory([c for c in chunks if c[0] >= 0x10000])
    if flash != wanted_flash:
        fail("%s: the flash records do not carry the image (%d bytes against %d)" % (name, len(flash), len(wanted_flash)))
    if config != wanted_config:
        fail("%s: the configuration records differ" % name)


def check_bad(tool, work, name, path, bad_line):
    result = tool_hex(tool, path)
    if result["ok"] or result["badLine"] != bad_line or not result["reason"]:
        fail("%s: expected a refusal at line %d, got %s" % (name, bad_line, result))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 64
    tool, work = sys.argv[1], sys.argv[2]
    if shutil.which("srec_cat") is None:
        print("srec_cat is not installed")
        return 1
    os.makedirs(work, exist_ok=True)
    rng = random.Random(20240517)

    def image(n):
        return bytes(rng.randrange(256) for _ in range(n))

    # Files the programmer can send whole; those with a gap, an odd start or
    # records of odd length cannot be confirmed by the verification.
    check_good(tool, work, "app32k", [(0x2000, image(32 * 1024))])
    check_good(tool, work, "app16", [(0x2000, image(5000))], ["-output_block_size", "16"])
    check_good(tool, work, "odd_records", [(0x2001, image(777))], ["-output_block_size", "13"])
    check_good(tool, work, "odd_length_records", [(0x2000, image(777))], ["-output_block_size", "13"])
    check_good(tool, work, "two_chunks", [(0x2000, image(3000)), (0x8000, image(1234))])
    check_good(tool, work, "to_the_end", [(0x2000, image(0x10000 - 0x2000))], ["-output_block_size", "64"])
    check_good(tool, work, "with_config", [(0x2000, image(4096)), (0x200000, image(12))], ["-output_block_size", "16"])
    check_good(tool, work, "crlf", [(0x2000, image(2048))], line_end=b"\r\n")
    check_good(tool, work, "cr", [(0x2000, image(2048))], line_end=b"\r")
    for i in range(10):
        size = rng.randrange(1, 40000)
        start = 0x2000 + (0 if i % 2 else rng.randrange(0, 0x10000 - 0x2000 - size))
        check_good(tool, work, "random%d" % i, [(start, image(size))],
                   ["-output_block_size", str(rng.choice([8, 16, 32, 64, 255]))])

    # Refused files.
    path = srec_cat(work, "config_two_records", [(0x2000, image(256)), (0x200000, image(40))], ["-output_block_size", "16"])
    with open(path) as f:
        lines = f.read().splitlines()
    # The second record after the extended address would land in the bootloader area.
    second = [i for i, l in enumerate(lines) if l.startswith(":020000040020")][0] + 3
    check_bad(tool, work, "config_two_records", path, second)

    # Bytes for the bootloader are refused at the first record that carries them.
    path = srec_cat(work, "boot_only", [(0x0000, image(1024))])
    with open(path) as f:
        lines = f.read().splitlines()
    check_bad(tool, work, "boot_only", path, [i for i, l in enumerate(lines) if l[7:9] == "00"][0] + 1)

    path = srec_cat(work, "bad_checksum", [(0x2000, image(4096))])
    with open(path) as f:
        lines = f.read().splitlines()
    k = rng.randrange(1, len(lines) - 1)
    last = lines[k][-2:]
    lines[k] = lines[k][:-2] + "%02X" % ((int(last, 16) + 1) & 0xFF)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    check_bad(tool, work, "bad_checksum", path, k + 1)

    path = srec_cat(work, "cut_line", [(0x2000, image(4096))])
    with open(path) as f:
        lines = f.read().splitlines()
    k = rng.randrange(1, len(lines) - 1)
    lines[k] = lines[k][:-5]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    check_bad(tool, work, "cut_line", path, k + 1)

    if failures:
        print("%d failures" % len(failures))
        return 1
    print("all agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
