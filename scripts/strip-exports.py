#!/usr/bin/python3
"""Removes the empty export directory that GNU ld gives every DLL.

The plugin exports nothing, so its image should carry no export directory at all, as a DLL
linked without exports by the platform's own linker does. The section goes with objcopy; the
data-directory entry that named it is then cleared. objcopy also stamps the image with the time
of the copy: the stamp goes back to zero, as the linker left it, so that two builds of a commit
give the same bytes, and the checksum is computed anew.
"""
import argparse
import subprocess
import sys

import pefile

PE32_PLUS = 0x20B


def clear_export_directory(path):
    image = pefile.PE(path, fast_load=True)
    if image.OPTIONAL_HEADER.Magic != PE32_PLUS:
        sys.exit(f"{path}: not a 64-bit image")
    exports = image.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"]]
    exports.VirtualAddress = 0
    exports.Size = 0
    image.FILE_HEADER.TimeDateStamp = 0
    image.OPTIONAL_HEADER.CheckSum = image.generate_checksum()
    data = image.write()
    image.close()
    with open(path, "wb") as out:
        out.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("image")
    parser.add_argument("--objcopy", required=True)
    args = parser.parse_args()
    subprocess.run([args.objcopy, "--remove-section=.edata", args.image], check=True)
    try:
        clear_export_directory(args.image)
    except pefile.PEFormatError as error:
        sys.exit(f"{args.image}: {error}")


if __name__ == "__main__":
    main()
