#!/usr/bin/env python3
"""Makes the Windows icon file: the SVG drawn at each size by rsvg-convert, packed as PNG images
in one .ico (the form Windows reads from Vista on), smallest first.

  make_icon.py ICON.svg OUT.ico [SIZE...]
"""
import struct
import subprocess
import sys


def main(argv):
    svg, out = argv[1], argv[2]
    sizes = [int(s) for s in argv[3:]] or [16, 24, 32, 48, 64, 128, 256]
    images = [subprocess.run(["rsvg-convert", "-w", str(s), "-h", str(s), svg],
                             check=True, capture_output=True).stdout for s in sizes]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    directory = b""
    for size, png in zip(sizes, images):
        # A size of 256 is written as 0; colour count 0, one plane, 32 bits per pixel.
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    with open(out, "wb") as f:
        f.write(header + directory + b"".join(images))


if __name__ == "__main__":
    main(sys.argv)
