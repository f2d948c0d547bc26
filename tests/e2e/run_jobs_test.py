"""The jobs of a run with the real binary and the image recorder: full erase before the report before
writing, the exit status of each ending, a missing file next to a present one, and a boot image."""
import os
import sys

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check, joliet_tree  # noqa: E402

FULL_ERASE = "\nErasing disk. This could take from 10-15 min up to an hour depending on the recorder...\n...done\n"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def expect(result, status, output):
    check(result.returncode == status and result.stdout == output,
          "exit %d (wanted %d), output %r (wanted %r)\n%s" % (result.returncode, status, result.stdout, output,
                                                              result.stderr))


def main():
    ws = Workspace()
    try:
        present = ws.write("present.txt", b"present\n")
        missing = ws.path("missing.txt")
        expect(ws.run("-nologo", "-l:JOBS", missing, present), 1,
               "\nAdding %s\nUnable to add file %s\nAdding %s\n\nRecording disk...\n"
               "Closing disc. Estimated time: 1 sec\nDone. Status: 00000000\n...done\n" % (missing, missing, present))
        tree, volume, _ = joliet_tree(ws.image)
        check(sorted(tree) == ["/present.txt"] and volume == "JOBS", "%s %s" % (sorted(tree), volume))

        # The report goes before erasing and writing: the disc stays as it is.
        written = read(ws.image)
        report = ws.run("-nologo", "-info", "-e", present)
        check(report.returncode == 0 and "Media Type: CD-ROM Writable Rewritable Non-blank \n" in report.stdout,
              report.stdout)
        check("Adding" not in report.stdout and read(ws.image) == written, "the report erased or wrote")

        # The full erase goes before everything.
        expect(ws.run("-nologo", "-f", "-info", "-e", present), 0, "\n" + FULL_ERASE)
        check(os.path.getsize(ws.image) == 0, "full erase left data")

        # Quick erase without files; a pattern that matches nothing is a missing file, as a shell keeps it.
        expect(ws.run("-nologo", "-e"), 0, "\nErasing disk...\n...done\n")
        none = ws.path("*.none")
        expect(ws.run("-nologo", none), 1, "\nAdding %s\nUnable to add file %s\n\n" % (none, none))

        # A 1.44 MB floppy image boots with floppy emulation; the label stays the given one.
        floppy = bytearray(1474560)
        floppy[24] = 18
        floppy[510:512] = b"\x55\xaa"
        boot = ws.write("boot.img", bytes(floppy))
        expect(ws.run("-nologo", "-i:" + boot, "-l:BOOTED", present), 0,
               "\nAdding %s\n\nRecording disk...\nClosing disc. Estimated time: 1 sec\nDone. Status: 00000000\n"
               "...done\n" % present)
        _, volume, entry = joliet_tree(ws.image)
        check(volume == "BOOTED" and entry is not None and entry[1] == 2, "volume %s, boot entry %s" % (volume, entry))

        # A boot image that cannot be read ends the run before anything is staged.
        ws.run("-nologo", "-f")
        failed = ws.run("-nologo", "-i:", present)
        check(failed.returncode == 0x1E and "Adding" not in failed.stdout, failed.stdout)
        check(os.path.getsize(ws.image) == 0, "a refused boot request wrote the disc")
    finally:
        ws.close()


if __name__ == "__main__":
    main()
