"""Names that differ only in case, on the real binary: Rock Ridge keeps every exact name (bsdtar),
while Joliet gives each later twin a name that differs without case too (pycdlib, xorriso without
Rock Ridge), so that a reader matching Joliet names without case finds each file's own bytes; the
twin's content is written once, standard error says what each twin became in Joliet, and -verify
finds the disc as staged."""
import os
import subprocess
import sys

import pycdlib

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check, joliet_tree, sha256  # noqa: E402

SOURCE = {
    "A.txt": b"upper\n", "a.txt": b"lower\n", "a1.txt": b"taken\n", "Docs/x.txt": b"upper folder\n",
    "docs/X.txt": b"lower folder, upper file\n", "docs/x.txt": b"lower folder, lower file\n",
    "\u00c9t\u00e9.txt": b"upper accent\n", "\u00e9t\u00e9.txt": b"lower accent\n",
}
# Where each source file is found on the disc: (Rock Ridge path, Joliet path).
WHERE = {
    "A.txt": ("/t/A.txt", "/t/A.txt"), "a.txt": ("/t/a.txt", "/t/a2.txt"), "a1.txt": ("/t/a1.txt", "/t/a1.txt"),
    "Docs/x.txt": ("/t/Docs/x.txt", "/t/Docs/x.txt"), "docs/X.txt": ("/t/docs/X.txt", "/t/docs1/X.txt"),
    "docs/x.txt": ("/t/docs/x.txt", "/t/docs1/x1.txt"),
    "\u00c9t\u00e9.txt": ("/t/\u00c9t\u00e9.txt", "/t/\u00c9t\u00e9.txt"),
    "\u00e9t\u00e9.txt": ("/t/\u00e9t\u00e9.txt", "/t/\u00e9t\u00e91.txt"),
}
TOLD = ["/t/a.txt: stored on the disc as /t/a2.txt; Joliet readers match names without case, and would not "
        "tell it from /t/A.txt (Rock Ridge keeps its name)",
        "/t/docs: stored on the disc as /t/docs1;", "/t/docs/x.txt: stored on the disc as /t/docs1/x1.txt;",
        "/t/\u00e9t\u00e9.txt: stored on the disc as /t/\u00e9t\u00e91.txt;"]


def xorriso_joliet_files(ws):
    found = subprocess.run(["xorriso", "-read_fs", "norock", "-indev", ws.image, "-find", "/", "-type", "f"],
                           capture_output=True, text=True, check=True).stdout
    return sorted(line.strip("'") for line in found.splitlines())


def shared_extents(ws):
    """Whether each twin's Joliet record points at the bytes its Rock Ridge record points at."""
    iso = pycdlib.PyCdlib()
    iso.open(ws.image)
    try:
        return all(iso.get_record(rr_path=rr).extent_location() == iso.get_record(joliet_path=joliet).extent_location()
                   for rr, joliet in WHERE.values())
    finally:
        iso.close()


def main():
    ws = Workspace()
    try:
        # Read back by the recorder too: both trees hold what was staged, each twin under its Joliet name.
        result = ws.record_verified(SOURCE, TOLD)
        check(len(result.stderr.splitlines()) == len(TOLD), result.stderr)

        tree, _, _ = joliet_tree(ws.image)
        rock_ridge = ws.bsdtar_files()
        for relative, data in SOURCE.items():
            rr, joliet = WHERE[relative]
            check(rock_ridge.get(rr) == data, "Rock Ridge %s holds %r" % (rr, rock_ridge.get(rr)))
            check(tree.get(joliet) == (len(data), sha256(data)), "Joliet %s holds %r" % (joliet, tree.get(joliet)))
        joliet_files = sorted(path for path, entry in tree.items() if entry is not None)
        check(joliet_files == sorted(j for _, j in WHERE.values()), "Joliet files: %s" % joliet_files)
        check(xorriso_joliet_files(ws) == joliet_files, "xorriso reads %s" % xorriso_joliet_files(ws))
        # No two names of a Joliet folder are alike without case.
        check(len({p.casefold() for p in tree}) == len(tree), "Joliet names alike without case: %s" % sorted(tree))
        check(shared_extents(ws), "a twin's content was written twice")
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
