"""Volume labels outside the basic plane, on the real binary, read back with pycdlib: Joliet keeps
such characters as surrogate pairs (as it does in names), a label is cut to Joliet's 16 units
without splitting a pair, the warning names the label the disc carries, and -verify finds that
label; ISO 9660's label has '_' for them. A label of spaces alone is said to leave the disc
unlabelled, and is so in both descriptors."""
import os
import re
import subprocess
import sys

import pycdlib

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check  # noqa: E402

SMILE = "\U0001F600"


def labels(image):
    iso = pycdlib.PyCdlib()
    iso.open(image)
    try:
        joliet = iso.joliet_vd.volume_identifier.decode("utf-16-be").rstrip(" ")
        primary = iso.pvd.volume_identifier.decode("ascii").rstrip(" ")
    finally:
        iso.close()
    return joliet, primary


def primary_by_isoinfo(image):
    shown = subprocess.run(["isoinfo", "-d", "-i", image], capture_output=True, text=True, check=True).stdout
    return re.search(r"^Volume id: ?(.*)$", shown, re.M).group(1).rstrip(" ")


def main():
    ws = Workspace()
    try:
        note = ws.write("note.txt", b"note\n")
        cases = [
            # label given, Joliet label, ISO 9660 label, label the warning names (None: no warning)
            (SMILE + "ok", SMILE + "ok", "_OK", None),
            (SMILE * 9, SMILE * 8, "_" * 8, SMILE * 8),
            ("ABCDEFGHIJKLMNO" + SMILE, "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"),
            ("caf\u00e9 " + SMILE + " 2024", "caf\u00e9 " + SMILE + " 2024", "CAF____2024", None),
            # Spaces at the end cannot be told from the padding: both descriptors drop them, and a
            # label of nothing else is no label in either, said on standard error.
            ("DATA  ", "DATA", "DATA", None),
            ("   ", "", "", ""),
        ]
        for given, joliet, primary, warned in cases:
            if os.path.exists(ws.image):
                os.unlink(ws.image)
            result = ws.run("-nologo", "-verify", "-l:" + given, note)
            check(result.returncode == 0 and "the volume label" in result.stdout,
                  "%r: exit %d\n%s\n%s" % (given, result.returncode, result.stdout, result.stderr))
            read = labels(ws.image)
            check(read == (joliet, primary), "%r: the disc is labelled %r" % (given, read))
            check(primary_by_isoinfo(ws.image) == primary, "%r: isoinfo reads %r" % (given, primary_by_isoinfo(ws.image)))
            if warned is None:
                check(result.stderr == "", "%r: %s" % (given, result.stderr))
            elif warned == "":
                check(result.stderr == 'quarrend: volume label "%s": blank once its spaces are dropped (a disc pads '
                      'its label with spaces); the disc has no label\n' % given, "%r: %s" % (given, result.stderr))
            else:
                check(result.stderr.rstrip("\n").endswith('the disc is labelled "%s"' % warned),
                      "%r: %s" % (given, result.stderr))
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
