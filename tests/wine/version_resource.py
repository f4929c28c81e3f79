#!/usr/bin/env python3
"""version_resource.py EXE VERSION: the version resource built into the program carries VERSION,
project()'s: as four numbers in its fixed part (a missing third part is 0, the fourth always is)
and as written in its FileVersion and ProductVersion strings."""
import re
import struct
import sys

exe, version = sys.argv[1], sys.argv[2]
data = open(exe, "rb").read()
failures = []

numbers = [int(p) for p in version.split(".")]
want = (numbers + [0, 0, 0])[:3] + [0]

# VS_FIXEDFILEINFO opens with its signature; the file's and the product's versions follow the
# structure's own version, each as a high and a low 32-bit word of two 16-bit parts.
at = data.find(struct.pack("<I", 0xFEEF04BD))
if at < 0:
    sys.exit(f"FAIL: no version resource in {exe}")
_, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", data, at)
for what, ms, ls in (("file", file_ms, file_ls), ("product", product_ms, product_ls)):
    got = [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
    if got != want:
        failures.append(f"the fixed {what} version is {got}, not {want}")

# A String entry: its key in UTF-16 with its terminator, padding to a 32-bit boundary, then the
# value, also terminated.
for key in ("FileVersion", "ProductVersion"):
    pattern = re.escape((key + "\0").encode("utf-16-le")) + rb"(?:\0\0)?((?:[^\0].|\0[^\0])*?)\0\0"
    found = [m.group(1) for m in re.finditer(pattern, data, re.DOTALL)]
    values = [raw.decode("utf-16-le", "replace") for raw in found]
    if values != [version]:
        failures.append(f"{key} is {values}, not ['{version}']")

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
