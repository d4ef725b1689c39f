#!/usr/bin/env python3
"""Wraps a PNG image in a Windows icon file (an ICO holding the PNG, as
Windows Vista and later read it). Usage: png_to_ico.py IN.png OUT.ico"""
import struct
import sys

png = open(sys.argv[1], "rb").read()
if png[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit("not a PNG file: " + sys.argv[1])
width, height = struct.unpack(">II", png[16:24])
entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), 6 + 16)
open(sys.argv[2], "wb").write(struct.pack("<HHH", 0, 1, 1) + entry + png)
