"""Twins at the edges of Joliet, on the real binary: twins of 103 units (with an extension, with an
emoji before it, with an emoji at the end and no extension) get numbered Joliet names within 103
units with every emoji whole, as pycdlib, bsdtar (Joliet only), xorriso (Joliet only) and isoinfo
read them; numbers go past the names a folder already has (a10.txt beside a1.txt...a9.txt); the
case rule leaves ß/SS and Deseret case pairs apart; -verify finds the disc as staged."""
import os
import subprocess
import sys

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check, joliet_tree, sha256  # noqa: E402

SMILE = "\U0001F600"
# Source name -> its Joliet name (each file holds its own name as bytes).
NAMES = {
    "A" * 99 + ".txt": "A" * 99 + ".txt",
    "a" * 99 + ".txt": "a" * 98 + "1.txt",
    "E" * 97 + SMILE + ".txt": "E" * 97 + SMILE + ".txt",
    "e" * 97 + SMILE + ".txt": "e" * 97 + "1.txt",
    "P" * 101 + SMILE: "P" * 101 + SMILE,
    "p" * 101 + SMILE: "p" * 101 + "1",
    "N.txt": "N.txt",
    "n.txt": "n10.txt",
    **{"n%d.txt" % i: "n%d.txt" % i for i in range(1, 10)},
    "\u00df.txt": "\u00df.txt",
    "SS.txt": "SS.txt",
    "\U00010400.txt": "\U00010400.txt",
    "\U00010428.txt": "\U00010428.txt",
}


def units(name):
    return len(name.encode("utf-16-le")) // 2


def bsdtar_joliet_names(image):
    listed = subprocess.run(["bsdtar", "--options", "iso9660:!rockridge", "-tf", image],
                            capture_output=True, check=True).stdout.decode("utf-8", "surrogateescape")
    return sorted(line.rstrip("/").split("/")[-1] for line in listed.splitlines() if line.startswith("t/"))


def xorriso_joliet_names(image):
    found = subprocess.run(["xorriso", "-read_fs", "norock", "-indev", image, "-find", "/t", "-type", "f"],
                           capture_output=True, check=True).stdout.decode("utf-8", "surrogateescape")
    return sorted(line.strip("'").split("/")[-1] for line in found.splitlines())


def isoinfo_joliet_names(image):
    """The Joliet names as isoinfo shows them: Latin-1, with '_' for each UTF-16 unit beyond it."""
    listed = subprocess.run(["isoinfo", "-J", "-f", "-i", image], capture_output=True, check=True).stdout
    return sorted(line.decode("latin-1").split("/")[-1] for line in listed.splitlines() if line.startswith(b"/t/"))


def as_isoinfo_shows(name):
    shown = ""
    for unit in range(0, len(name.encode("utf-16-le")), 2):
        code = int.from_bytes(name.encode("utf-16-le")[unit:unit + 2], "little")
        shown += chr(code) if code <= 0xFF else "_"
    return shown


def main():
    ws = Workspace()
    try:
        for name in NAMES:
            ws.write("t/" + name, name.encode())
        result = ws.run("-nologo", "-verify", ws.path("t"))
        check(result.returncode == 0 and "the disc holds what was staged" in result.stdout,
              "exit %d\n%s\n%s" % (result.returncode, result.stdout, result.stderr))
        renamed = {name: joliet for name, joliet in NAMES.items() if name != joliet}
        for name, joliet in renamed.items():
            check("/t/%s: stored on the disc as /t/%s; Joliet readers match names without case" % (name, joliet)
                  in result.stderr, "nothing says %s became %s:\n%s" % (name, joliet, result.stderr))
        check(len(result.stderr.splitlines()) == len(renamed), result.stderr)

        expected = sorted(NAMES.values())
        check(all(units(name) <= 103 for name in expected), "the test itself expects a name too long")
        tree, _, _ = joliet_tree(ws.image)
        for name, joliet in NAMES.items():
            data = name.encode()
            check(tree.get("/t/" + joliet) == (len(data), sha256(data)),
                  "pycdlib: Joliet %r holds %r" % (joliet, tree.get("/t/" + joliet)))
        check(sorted(p.split("/")[-1] for p in tree if p.startswith("/t/")) == expected,
              "pycdlib reads %s" % sorted(tree))
        check(bsdtar_joliet_names(ws.image) == expected, "bsdtar reads %s" % bsdtar_joliet_names(ws.image))
        check(xorriso_joliet_names(ws.image) == expected, "xorriso reads %s" % xorriso_joliet_names(ws.image))
        shown = sorted(as_isoinfo_shows(name) for name in expected)
        check(isoinfo_joliet_names(ws.image) == shown, "isoinfo reads %s" % isoinfo_joliet_names(ws.image))
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
