"""A folder of 10,000 entries lands whole on the disc, staged as the folder and as "folder/*": every
name read back once with an independent reader, and a few contents checked. Some names sort
differently by bytes, by case and by NTFS rules, so that the order in which the engine adds a
folder's entries cannot lose or double any of them."""
import io
import os
import sys

import pycdlib

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check  # noqa: E402

ENTRIES = 10000
ODD_NAMES = ["Zebra", "alpha", "ALPHA.TXT", "_under", "élan", "Ωmega", "~tilde", "f00042 copy", "0", "z"]


def make_folder(ws):
    names = ODD_NAMES + ["f%05d" % i for i in range(ENTRIES - len(ODD_NAMES))]
    folder = ws.path("big")
    os.makedirs(folder)
    for i, name in enumerate(names):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"%d\n" % i if i % 1000 == 0 else b"")
    return folder, names


def read_back(image, prefix):
    """Names of the files under prefix (each once), and the contents of the checked ones."""
    iso = pycdlib.PyCdlib()
    iso.open(image)
    listed = []
    for root, dirs, files in iso.walk(joliet_path=prefix or "/"):
        check(root.rstrip("/") == prefix, "unexpected folder %r" % root)
        listed.extend(files)
    contents = {}
    for name in ("Zebra", "f01990"):
        out = io.BytesIO()
        iso.get_file_from_iso_fp(out, joliet_path=prefix + "/" + name)
        contents[name] = out.getvalue()
    iso.close()
    return listed, contents


def main():
    ws = Workspace()
    try:
        folder, names = make_folder(ws)
        for args, prefix in (([folder], "/big"), (["-e", folder + "/*"], "")):
            result = ws.run(*args)
            check(result.returncode == 0, "%s failed: %d\n%s" % (args, result.returncode, result.stderr))
            listed, contents = read_back(ws.image, prefix)
            check(len(listed) == ENTRIES, "%s: %d files on the disc" % (args, len(listed)))
            check(sorted(listed) == sorted(names), "%s: names differ: %s" % (args, sorted(set(names) ^ set(listed))[:10]))
            check(contents == {"Zebra": b"0\n", "f01990": b"2000\n"}, "%s: contents %r" % (args, contents))
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
