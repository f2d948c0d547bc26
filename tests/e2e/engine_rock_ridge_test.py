"""Rock Ridge on the written disc, read back by libarchive (bsdtar extracts the disc as a Linux user
would) and by pycdlib (the Rock Ridge entries themselves): the source's names, owner and group 0,
files readable by all and executable by all where the source had any execute bit, folders readable
and searchable by all, and each file's and folder's modification time. The Joliet tree keeps the
same names, and a bootable disc shows neither its boot image nor its catalog."""
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
import pycdlib  # noqa: E402
from engine_e2e import Workspace, check, joliet_tree, sha256  # noqa: E402

# Path under the staged folder "tree", the source's permissions, and what readers must see.
FILES = [
    ("plain.txt", 0o600, 0o444),
    ("script.sh", 0o700, 0o555),
    ("group-exec", 0o610, 0o555),
    ("others-exec.bin", 0o401, 0o555),
    ("Mixed Case Name.TXT", 0o644, 0o444),
    ("Ünïcödé Ñame — 文件.txt", 0o664, 0o444),
    ("h" * 96 + ".txt", 0o644, 0o444),
    ("private/inner.txt", 0o640, 0o444),
    ("/".join("level%d" % i for i in range(10)) + "/deep.sh", 0o755, 0o555),
]
FOLDER_MODES = {"private": 0o700}
BASE_TIME = 981173106  # 2001-02-03 04:05:06 UTC


def build_tree(ws):
    expected = {}
    for index, (relative, mode, shown) in enumerate(FILES):
        data = ("%s\n" % relative).encode()
        full = ws.write("tree/" + relative, data)
        os.chmod(full, mode)
        os.utime(full, (BASE_TIME + index, BASE_TIME + index))
        expected["tree/" + relative] = (oct(shown), BASE_TIME + index, sha256(data))
    # A link to an executable file is followed and shows as the file it leads to.
    os.symlink("script.sh", ws.path("tree", "link-to-script"))
    expected["tree/link-to-script"] = expected["tree/script.sh"]
    # Folders get dates of their own once nothing more is written into them, deepest first.
    folders = [os.path.relpath(root, ws.root) for root, _, _ in os.walk(ws.path("tree"))]
    for index, relative in enumerate(sorted(folders, key=len, reverse=True)):
        folder_time = BASE_TIME - 86400 * (index + 1)
        os.utime(ws.path(relative), (folder_time, folder_time))
        expected[relative] = (oct(0o555), folder_time, None)
    for relative, mode in FOLDER_MODES.items():
        os.chmod(ws.path("tree", relative), mode)
    return expected


def extracted(image):
    """{path: (permissions, mtime, sha256)} of what bsdtar extracts; folders have no digest."""
    with tempfile.TemporaryDirectory(prefix="quarrend-rr-") as out:
        subprocess.run(["bsdtar", "-xf", image, "-C", out], check=True, capture_output=True)
        found = {}
        for root, dirs, files in os.walk(out):
            for name in dirs:
                full = os.path.join(root, name)
                info = os.lstat(full)
                found[os.path.relpath(full, out)] = (oct(info.st_mode & 0o7777), int(info.st_mtime), None)
            for name in files:
                full = os.path.join(root, name)
                info = os.lstat(full)
                with open(full, "rb") as f:
                    digest = sha256(f.read())
                found[os.path.relpath(full, out)] = (oct(info.st_mode & 0o7777), int(info.st_mtime), digest)
        # Folders were extracted without write permission; the clean-up needs it back.
        for root, dirs, _ in os.walk(out):
            for name in dirs:
                os.chmod(os.path.join(root, name), 0o755)
        return found


def rock_ridge_records(image):
    """{path: (mode with type, uid, gid)} from the Rock Ridge entries, and the Joliet tree's paths."""
    iso = pycdlib.PyCdlib()
    iso.open(image)
    check(iso.has_rock_ridge(), "no Rock Ridge on the disc")
    records = {}
    for root, dirs, files in iso.walk(rr_path="/"):
        for name in dirs + files:
            path = root.rstrip("/") + "/" + name
            rock_ridge = iso.get_record(rr_path=path).rock_ridge
            px = rock_ridge.dr_entries.px_record or rock_ridge.ce_entries.px_record
            records[path.lstrip("/")] = (oct(rock_ridge.get_file_mode()), px.posix_user_id, px.posix_group_id)
    iso.close()
    joliet, _, _ = joliet_tree(image)
    return records, {path.lstrip("/") for path in joliet}


def compare(found, expected, what):
    missing = sorted(set(expected) - set(found))
    extra = sorted(set(found) - set(expected))
    wrong = ["%s: %s, expected %s" % (k, found[k], expected[k])
             for k in sorted(expected) if k in found and found[k] != expected[k]]
    check(not missing and not extra and not wrong,
          "%s:\nmissing %s\nextra %s\nwrong %s" % (what, missing, extra, "\n".join(wrong)))


def check_tree(ws):
    expected = build_tree(ws)
    result = ws.run("-e", ws.path("tree"))
    check(result.returncode == 0, "quarrend failed: %d\n%s\n%s" % (result.returncode, result.stdout, result.stderr))
    compare(extracted(ws.image), expected, "bsdtar")
    records, joliet = rock_ridge_records(ws.image)
    compare(records, {k: (oct((0o040000 if v[2] is None else 0o100000) | int(v[0], 8)), 0, 0)
                      for k, v in expected.items()},
            "Rock Ridge entries")
    compare({k: None for k in joliet}, {k: None for k in expected}, "Joliet names")


def check_bootable(ws):
    # A 1.44 MB floppy image: 18 sectors per track in its boot sector.
    floppy = bytearray(1474560)
    struct.pack_into("<H", floppy, 24, 18)
    with open(ws.path("floppy.img"), "wb") as f:
        f.write(floppy)
    readme = ws.write("readme.txt", b"bootable\n")
    result = ws.run("-e", "-i:" + ws.path("floppy.img"), readme)
    check(result.returncode == 0, "quarrend failed: %d\n%s\n%s" % (result.returncode, result.stdout, result.stderr))
    records, joliet = rock_ridge_records(ws.image)
    check(set(records) == {"readme.txt"} and joliet == {"readme.txt"},
          "a bootable disc lists %s in Rock Ridge and %s in Joliet" % (sorted(records), sorted(joliet)))
    check(set(extracted(ws.image)) == {"readme.txt"}, "bsdtar extracts more than the staged file")


def main():
    ws = Workspace()
    try:
        check_tree(ws)
        check_bootable(ws)
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
