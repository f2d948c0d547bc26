"""Pellow copies a floppy mapped as a drive letter, byte for byte, with the exact progress output,
and reports every failure with its message and exit status."""

import fcntl
import filecmp
import os
import sys
import unittest

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(os.path.abspath(__file__))))
from pellow_e2e import (CHUNK, FLOPPY_BYTES, FLOPPY_VOLUME_BYTES, HELP, Workspace,  # noqa: E402
                        completed_output, fat_volume_bytes)


class PellowTest(unittest.TestCase):
    def setUp(self):
        self.space = Workspace()

    def tearDown(self):
        self.space.close()

    def test_copies_a_floppy_byte_for_byte_with_the_progress_line(self):
        floppy = self.space.make_floppy("floppy.img")
        self.space.map("a", floppy)
        out, status = self.space.run("a:", "copy.img")
        self.assertEqual(status, 0)
        self.assertTrue(filecmp.cmp(floppy, self.space.file("copy.img"), shallow=False))
        self.assertEqual(out, completed_output(FLOPPY_BYTES, FLOPPY_VOLUME_BYTES))
        # 23 chunks; the first text is drawn without backspaces, a one-digit text is erased with
        # seven, and the raw disk holds more than the volume's data area, so the last text passes 100.
        self.assertTrue(out.startswith(b"Reading disk: 4% done\b"))
        self.assertIn(b"8% done\b\b\b\b\b\b\b13% done", out)
        self.assertTrue(out.endswith(b"\b\b\b\b\b\b\b\b101% done\nCompleted\n\n"))
        self.assertEqual(out.count(b"done"), 23)

    def test_replaces_an_existing_image(self):
        self.space.map("a", self.space.make_floppy("floppy.img"))
        target = self.space.file("copy.img")
        with open(target, "wb") as old:
            old.write(b"\xff" * (3 * FLOPPY_BYTES))
        out, status = self.space.run("A:", target)
        self.assertEqual(status, 0)
        self.assertTrue(filecmp.cmp(self.space.file("floppy.img"), target, shallow=False))

    def test_keeps_the_percentage_right_above_42949672_bytes(self):
        image = self.space.make_floppy("big.img", kib=65536, fat="16")
        self.space.map("b", image)
        out, status = self.space.run("b:", "copy.img")
        self.assertEqual(status, 0)
        self.assertEqual(out, completed_output(64 << 20, fat_volume_bytes(image)))
        self.assertTrue(out.endswith(b"100% done\nCompleted\n\n"))
        self.assertTrue(filecmp.cmp(image, self.space.file("copy.img"), shallow=False))

    def test_a_disk_without_a_known_file_system_shows_zero_percent(self):
        blank = self.space.file("blank.img")
        size = 3 * CHUNK + 1000
        with open(blank, "wb") as out:
            out.write(b"\0" + os.urandom(size - 1))  # no boot jump: never taken for FAT
        self.space.map("a", blank)
        out, status = self.space.run("a:", "copy.img")
        self.assertEqual(status, 0)
        self.assertEqual(out, b"Reading disk: 0% done" + b"\b\b\b\b\b\b\b0% done" * 3 + b"\nCompleted\n\n")
        self.assertTrue(filecmp.cmp(blank, self.space.file("copy.img"), shallow=False))

    def test_an_empty_disk_gives_an_empty_image(self):
        empty = self.space.file("empty.img")
        open(empty, "wb").close()
        self.space.map("a", empty)
        out, status = self.space.run("a:", "copy.img")
        self.assertEqual((out, status), (b"Reading disk: \nCompleted\n\n", 0))
        self.assertEqual(os.path.getsize(self.space.file("copy.img")), 0)

    def test_help_for_any_other_argument_count(self):
        for arguments in ([], ["a:"], ["a:", "copy.img", "extra"]):
            self.assertEqual(self.space.run(*arguments), (HELP, 0), arguments)

    def test_refuses_drives_that_are_not_removable(self):
        self.space.map("e", self.space.path)  # a folder is a fixed drive
        self.space.map("g", self.space.file("gone.img"))
        long_drive = "a:" + "x" * 300
        for drive in ("c:", "e:", "q:", "g:", "a:\\", long_drive):
            out, status = self.space.run(drive, "copy.img")
            self.assertEqual(out, b"Error: %s must be a removable drive\n" % drive.encode(), drive)
            self.assertEqual(status, 1, drive)
        self.assertFalse(os.path.exists(self.space.file("copy.img")))

    def test_image_in_a_missing_folder(self):
        self.space.map("a", self.space.make_floppy("floppy.img"))
        target = self.space.file("no/such/folder/copy.img")
        out, status = self.space.run("a:", target)
        self.assertEqual(out, b"Error: Could not create output file: %s\n"
                              b"The system cannot find the path specified.\r\n" % target.encode())
        self.assertEqual(status, 3)

    def test_never_writes_the_image_over_the_disk_it_reads(self):
        floppy = self.space.make_floppy("floppy.img")
        with open(floppy, "rb") as source:
            before = source.read()
        self.space.map("a", floppy)
        out, status = self.space.run("a:", floppy)
        self.assertEqual(out, b"Error: Could not create output file: %s\n"
                              b"The process cannot access the file because it is being used by another process.\r\n"
                              % floppy.encode())
        self.assertEqual(status, 32)
        with open(floppy, "rb") as source:
            self.assertEqual(source.read(), before)

    def test_an_image_held_by_an_image_recorder_is_not_read(self):
        """Standard output says what pellow(1) lists; standard error names the image and the reason."""
        floppy = self.space.make_floppy("floppy.img")
        self.space.map("a", floppy)
        holder = os.open(floppy, os.O_RDONLY)
        try:
            fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)  # the lock every image recorder takes
            out, status = self.space.run("a:", "copy.img")
        finally:
            os.close(holder)
        self.assertEqual(out, b"Error: Could not open the disk for reading\n"
                              b"The process cannot access the file because it is being used by another process.\r\n")
        self.assertEqual(status, 32)
        self.assertEqual(self.space.stderr, b"pellow: %s: in use by an image recorder\n" % floppy.encode())
        self.assertFalse(os.path.exists(self.space.file("copy.img")))

    def test_write_failure_ends_with_the_error_code(self):
        self.space.map("a", self.space.make_floppy("floppy.img"))
        out, status = self.space.run("a:", "/dev/full")
        self.assertEqual(out, b"Reading disk: \nError writing image: 112\n"
                              b"There is not enough space on the disk.\r\n\nCompleted\n\n")
        self.assertEqual(status, 112)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to drop privileges")
    def test_a_disk_that_cannot_be_opened(self):
        floppy = self.space.make_floppy("floppy.img")
        os.chmod(floppy, 0o600)
        self.space.map("a", floppy)
        nobody = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")
        out, status = self.space.run("a:", "copy.img", prefix=nobody)
        self.assertEqual(out, b"Error: Could not open the disk for reading\nAccess is denied.\r\n")
        self.assertEqual(status, 5)
        self.assertFalse(os.path.exists(self.space.file("copy.img")))


if __name__ == "__main__":
    unittest.main()
