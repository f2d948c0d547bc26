"""A file and a folder that differ only in case, on the real binary: in the plain ISO 9660 tree
(isoinfo without -R/-J, pycdlib's ISO 9660 paths, bsdtar and xorriso with Rock Ridge and Joliet
off) the file gets an identifier of its own (README.;1 beside the folder README becomes READM1.;1,
or the first number free in its folder), so that a reader which drops ";1" and the dot before it
shows every name once and reaches each file's bytes; Rock Ridge and Joliet keep their names;
standard error tells it, and -verify finds the disc as staged."""
import io
import os
import re
import subprocess
import sys

import pycdlib

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check, joliet_tree, sha256  # noqa: E402

FILES = {
    "README": b"the file README\n", "Readme/in.txt": b"in the folder\n",
    "readm1": b"takes READM1\n",  # so the file README becomes READM2
    "sub/DATA": b"the file DATA\n", "sub/Data/x.txt": b"in the folder Data\n",
    "A": b"a one-letter file\n", "a/b.txt": b"in the folder a\n",
    # A file of the same name as the folder /Readme, beside a folder twin of its own: its identifier
    # is a file's, not the folder's met first.
    "sub/Readme": b"the file sub/Readme\n", "sub/readme/z.txt": b"in the folder sub/readme\n",
}
# Plain ISO 9660 path of each file.
PLAIN = {
    "README": "/T/READM2.;1", "Readme/in.txt": "/T/README/IN.TXT;1", "readm1": "/T/READM1.;1",
    "sub/DATA": "/T/SUB/DAT1.;1", "sub/Data/x.txt": "/T/SUB/DATA/X.TXT;1", "A": "/T/1.;1",
    "a/b.txt": "/T/A/B.TXT;1", "sub/Readme": "/T/SUB/READM1.;1", "sub/readme/z.txt": "/T/SUB/README/Z.TXT;1",
}
TOLD = ["/t/README: stored in the plain ISO 9660 tree as /T/READM2.;1; readers of that tree alone would not "
        "tell it from the folder /T/README (Joliet and Rock Ridge keep its name)",
        "/t/sub/DATA: stored in the plain ISO 9660 tree as /T/SUB/DAT1.;1;",
        "/t/A: stored in the plain ISO 9660 tree as /T/1.;1;",
        "/t/sub/Readme: stored in the plain ISO 9660 tree as /T/SUB/READM1.;1;"]


def as_linux_shows(identifier):
    """The name Linux shows for an identifier without Rock Ridge and Joliet."""
    return re.sub(r"\.?;1$", "", identifier).lower()


def isoinfo_plain(image):
    """{folder: [identifiers]} as isoinfo lists the plain tree."""
    listed = subprocess.run(["isoinfo", "-l", "-i", image], capture_output=True, text=True, check=True).stdout
    folders, folder = {}, None
    for line in listed.splitlines():
        heading = re.match(r"Directory listing of (.*)/$", line)
        if heading:
            folder = heading.group(1) or "/"
            folders[folder] = []
        elif folder and line.strip():
            name = line.split("]", 1)[1].strip()
            if name not in (".", ".."):
                folders[folder].append(name)
    return folders


def main():
    ws = Workspace()
    try:
        result = ws.record_verified(FILES, TOLD)
        check(result.stderr.count("plain ISO 9660 tree") == len(TOLD), result.stderr)

        # isoinfo: every name once in its folder as Linux shows it.
        listing = isoinfo_plain(ws.image)
        for folder, names in listing.items():
            shown = [as_linux_shows(name) for name in names]
            check(len(set(shown)) == len(shown), "isoinfo: %s shows %s" % (folder, shown))
        for path in PLAIN.values():
            folder, name = path.rsplit("/", 1)
            check(name in listing.get(folder, []), "isoinfo: no %s in %s" % (path, listing))

        # pycdlib: each file's bytes under its plain path.
        iso = pycdlib.PyCdlib()
        iso.open(ws.image)
        try:
            for relative, path in PLAIN.items():
                out = io.BytesIO()
                iso.get_file_from_iso_fp(out, iso_path=path)
                check(out.getvalue() == FILES[relative], "pycdlib: %s holds %r" % (path, out.getvalue()))
        finally:
            iso.close()

        # bsdtar and xorriso without Rock Ridge and Joliet.
        plain = ws.bsdtar_files("--options", "iso9660:!rockridge,iso9660:!joliet")
        for relative, path in PLAIN.items():
            shown = re.sub(r";1$", "", path)
            shown = shown[:-1] if shown.endswith(".") else shown
            check(plain.get(shown) == FILES[relative], "bsdtar: %s holds %r (%s)" % (shown, plain.get(shown),
                                                                                    sorted(plain)))
        found = subprocess.run(["xorriso", "-read_fs", "ecma119", "-indev", ws.image, "-find", "/T", "-type", "f"],
                               capture_output=True, text=True, check=True).stdout
        check(sorted(line.strip("'") for line in found.splitlines()) == sorted(set(plain)),
              "xorriso reads %s" % found)

        # Rock Ridge keeps every name (bsdtar); Joliet keeps the file's, numbering the folder twin.
        rock_ridge = subprocess.run(["bsdtar", "-tf", ws.image], capture_output=True, text=True, check=True).stdout
        for relative in FILES:
            check("./t/" + relative in rock_ridge.splitlines(), "Rock Ridge: no t/%s in\n%s" % (relative, rock_ridge))
        tree, _, _ = joliet_tree(ws.image)
        for path in ("/t/README", "/t/sub/DATA", "/t/A"):
            data = FILES[path[3:]]
            check(tree.get(path) == (len(data), sha256(data)), "Joliet %s holds %r" % (path, tree.get(path)))
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
