#!/usr/bin/env python3
"""Wraps a PNG of at most 256x256 pixels into a Windows .ico (one image, stored
as PNG, as Windows Vista and later read it): make_ico.py icon.png out.ico"""
import struct
import sys

png = open(sys.argv[1], "rb").read()
if png[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit("not a PNG: " + sys.argv[1])
width, height = struct.unpack(">II", png[16:24])
if width > 256 or height > 256:
    sys.exit("an icon is at most 256x256")
header = struct.pack("<HHH", 0, 1, 1)
# 0 stands for 256 in the directory entry.
entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), 6 + 16)
with open(sys.argv[2], "wb") as out:
    out.write(header + entry + png)
