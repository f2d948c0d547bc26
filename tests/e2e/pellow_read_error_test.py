"""A disk that fails to read part way: drive a: is a FUSE file whose chosen sector answers EIO, as a
floppy with a bad sector does, or whose data ends before the size it reports, as an image file cut
short while read. Pellow keeps everything read before the failure in the image, reports the error
with the system's text, and ends with the error code."""

import errno
import os
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(os.path.abspath(__file__))))
from pellow_e2e import CHUNK, FLOPPY_VOLUME_BYTES, Workspace, end_fuse_server, progress_output  # noqa: E402
import skip_status  # noqa: E402

SECTOR = 512
ERROR_IO_DEVICE = 1117
IO_ERROR_TEXT = b"The request could not be performed because of an I/O device error.\r\n"
ERROR_HANDLE_EOF = 38
EOF_TEXT = b"Reached the end of the file.\r\n"


def serve(backing, mountpoint, bad_offset, mode):
    """Serves backing as /floppy.img with the sector at bad_offset unreadable, or (mode "cut") with
    its data ending there though its size stays whole (runs in a child)."""
    import fusepy

    with open(backing, "rb") as source:
        data = source.read()

    class BadSectorDisk(fusepy.Operations):
        def getattr(self, path, fh=None):
            if path == "/":
                return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
            if path == "/floppy.img":
                return {"st_mode": stat.S_IFREG | 0o444, "st_nlink": 1, "st_size": len(data)}
            raise fusepy.FuseOSError(errno.ENOENT)

        def readdir(self, path, fh):
            return [".", "..", "floppy.img"]

        def read(self, path, size, offset, fh):
            if mode == "cut":
                return data[offset:min(offset + size, bad_offset)]
            if bad_offset <= offset < bad_offset + SECTOR:
                raise fusepy.FuseOSError(errno.EIO)
            end = offset + size
            # Like a drive, deliver the good sectors in front of the bad one.
            if offset < bad_offset < end:
                end = bad_offset
            return data[offset:end]

    fusepy.FUSE(BadSectorDisk(), mountpoint, foreground=True, ro=True, direct_io=True)


class BadSectorMount:
    def __init__(self, space, backing, bad_offset, mode="bad"):
        self.mountpoint = space.file("mnt-%s-%d" % (mode, bad_offset))
        os.mkdir(self.mountpoint)
        self.server = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--serve", backing,
                                        self.mountpoint, str(bad_offset), mode], stderr=subprocess.PIPE)
        self.disk = os.path.join(self.mountpoint, "floppy.img")
        deadline = time.monotonic() + 15
        while not os.path.exists(self.disk):
            if self.server.poll() is not None or time.monotonic() > deadline:
                # The server's reason is read before close() ends it and closes its pipe.
                if self.server.poll() is None:
                    self.server.kill()
                reason = self.server.stderr.read().decode(errors="replace").strip().splitlines()
                self.close()
                raise unittest.SkipTest("FUSE is not available here: %s" % (reason[-1] if reason else "no mount"))
            time.sleep(0.05)

    def close(self):
        end_fuse_server(self.mountpoint, self.server)
        self.server.stderr.close()


class ReadErrorTest(unittest.TestCase):
    def setUp(self):
        if not os.path.exists("/dev/fuse"):
            self.skipTest("no /dev/fuse")
        if not os.access("/dev/fuse", os.R_OK | os.W_OK):
            self.skipTest("/dev/fuse cannot be opened by this user (FUSE mounts need it)")
        self.space = Workspace()
        self.floppy = self.space.make_floppy("floppy.img")

    def tearDown(self):
        self.space.close()

    def test_keeps_what_was_read_and_reports_the_error(self):
        cases = [
            ("bad sector at the start of chunk 6", 5 * CHUNK),
            ("bad sector inside chunk 6", 5 * CHUNK + 3 * SECTOR),
            ("bad sector in the last, short chunk", 22 * CHUNK + SECTOR),
        ]
        for name, bad_offset in cases:
            with self.subTest(name):
                mount = BadSectorMount(self.space, self.floppy, bad_offset)
                try:
                    self.space.map("a", mount.disk)
                    target = self.space.file("copy-%d.img" % bad_offset)
                    out, status = self.space.run("a:", target)
                finally:
                    mount.close()
                expected = (progress_output(bad_offset, FLOPPY_VOLUME_BYTES)
                            + b"\nError reading disk: %d\n" % ERROR_IO_DEVICE + IO_ERROR_TEXT + b"\nCompleted\n\n")
                self.assertEqual(out, expected)
                # The shell sees the low 8 bits of 1117.
                self.assertEqual(status, ERROR_IO_DEVICE & 0xFF)
                with open(self.floppy, "rb") as source, open(target, "rb") as copy:
                    self.assertEqual(copy.read(), source.read(bad_offset))

    def test_data_ending_before_the_size_at_open_is_a_read_failure(self):
        for cut in (7 * CHUNK, 7 * CHUNK + 3 * SECTOR):
            with self.subTest(cut=cut):
                mount = BadSectorMount(self.space, self.floppy, cut, mode="cut")
                try:
                    self.space.map("a", mount.disk)
                    target = self.space.file("cut-%d.img" % cut)
                    out, status = self.space.run("a:", target)
                finally:
                    mount.close()
                expected = (progress_output(cut, FLOPPY_VOLUME_BYTES)
                            + b"\nError reading disk: %d\n" % ERROR_HANDLE_EOF + EOF_TEXT + b"\nCompleted\n\n")
                self.assertEqual(out, expected)
                self.assertEqual(status, ERROR_HANDLE_EOF)
                with open(self.floppy, "rb") as source, open(target, "rb") as copy:
                    self.assertEqual(copy.read(), source.read(cut))


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "--serve":
        serve(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5])
    else:
        skip_status.main()
