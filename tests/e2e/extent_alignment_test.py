"""On an image recorder, every file of 64 KiB or more begins on an even 2 KiB block of the image (a
4 KiB boundary, where file systems that share extents can clone it), whatever the sizes of the files
before it, for a file with two names, and beside a boot image; the fillers that keep them there are
seen by no reader, and every file reads back byte for byte."""
import os
import subprocess
import sys

import pycdlib

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check, joliet_tree, source_tree  # noqa: E402

ALIGNED = 64 * 1024
# Odd and even block counts one after another, and sizes on both sides of the threshold.
SIZES = [ALIGNED - 1, ALIGNED, ALIGNED + 1, 3 * 2048 + 5, 100 * 1024 + 3, 5 * 1024 * 1024 + 7, 2048 * 41, 0]


def extents(image):
    """{Joliet path: (first block, size)} of every file on the disc."""
    iso = pycdlib.PyCdlib()
    iso.open(image)
    found = {}
    for root, _, files in iso.walk(joliet_path="/"):
        for name in files:
            path = root.rstrip("/") + "/" + name
            record = iso.get_record(joliet_path=path)
            found[path] = (record.extent_location(), record.get_data_length())
    iso.close()
    return found


def run_case(boot):
    ws = Workspace()
    try:
        for number, size in enumerate(SIZES):
            ws.write("tree/f%d.bin" % number, os.urandom(size))
        os.link(ws.path("tree/f5.bin"), ws.path("tree/again.bin"))
        args = [ws.path("tree")]
        if boot:
            args.insert(0, "-i:" + ws.write("floppy.img", os.urandom(1474560)))
        result = ws.run(*args)
        check(result.returncode == 0, "quarrend failed: %d\n%s" % (result.returncode, result.stderr))
        tree, _, _ = joliet_tree(ws.image)
        expected = source_tree(ws.path("tree"), "/tree")
        expected["/tree"] = None
        check(tree == expected, "the disc differs from the files:\n%s\n%s" % (sorted(tree), sorted(expected)))
        odd = {path: place for path, place in extents(ws.image).items() if place[1] >= ALIGNED and place[0] % 2}
        check(not odd, "large files begin on odd blocks (boot image %s): %s" % (boot, odd))
        listing = subprocess.run(["bsdtar", "-tf", ws.image], capture_output=True, text=True)
        check(listing.returncode == 0 and "filler" not in listing.stdout and "again.bin" in listing.stdout,
              listing.stdout + listing.stderr)
    finally:
        ws.close()


def main():
    for boot in (False, True):
        run_case(boot)


if __name__ == "__main__":
    main()
    print("ok")
