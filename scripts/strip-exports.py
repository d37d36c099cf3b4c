#!/usr/bin/env python3
"""Removes the empty export directory that GNU ld gives every DLL.

The plugin exports nothing, so its image should carry no export directory at all, as a DLL
linked without exports by the platform's own linker does. The section goes with objcopy; the
data-directory entry that named it is then cleared in place.
"""
import argparse
import struct
import subprocess
import sys

PE32_PLUS = 0x20B
EXPORT_ENTRY_OFFSET = 112  # first data-directory entry in a PE32+ optional header


def clear_export_directory(path):
    with open(path, "r+b") as image:
        data = bytearray(image.read())
        (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
        if data[pe_offset:pe_offset + 4] != b"PE\0\0":
            sys.exit(f"{path}: not a PE image")
        optional = pe_offset + 4 + 20
        (magic,) = struct.unpack_from("<H", data, optional)
        if magic != PE32_PLUS:
            sys.exit(f"{path}: not a 64-bit image")
        struct.pack_into("<II", data, optional + EXPORT_ENTRY_OFFSET, 0, 0)
        image.seek(0)
        image.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("image")
    parser.add_argument("--objcopy", required=True)
    args = parser.parse_args()
    subprocess.run([args.objcopy, "--remove-section=.edata", args.image], check=True)
    clear_export_directory(args.image)


if __name__ == "__main__":
    main()
