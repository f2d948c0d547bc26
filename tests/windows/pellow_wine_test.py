"""pellow.exe under Wine: the help texts, a whole 1.44 MB floppy copied from an image that the prefix
maps as the removable drive a: (a device link "a::" to the image, a volume folder "a:", and the drive
type in the registry), a drive that is not removable, and an image that cannot be created."""

import errno
import filecmp
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

import wine_prefix
from pellow_e2e import FLOPPY_BYTES, FLOPPY_VOLUME_BYTES, HELP, completed_output, end_fuse_server
from wine_prefix import crlf, wine, windows_path

PELLOW = os.environ["PELLOW_EXE"]
SECTOR = 512


def serve_volume(mountpoint, clusters):
    """An empty folder whose file system reports `clusters` clusters of one sector, as the FAT volume
    of a floppy does (runs in a child)."""
    import fusepy

    class FloppyVolume(fusepy.Operations):
        def getattr(self, path, fh=None):
            if path == "/":
                return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
            raise fusepy.FuseOSError(errno.ENOENT)

        def readdir(self, path, fh):
            return [".", ".."]

        def statfs(self, path):
            return {"f_bsize": SECTOR, "f_frsize": SECTOR, "f_blocks": clusters, "f_bfree": clusters,
                    "f_bavail": clusters, "f_namemax": 255}

    fusepy.FUSE(FloppyVolume(), mountpoint, foreground=True, ro=True)


class VolumeFolder:
    """The folder that the drive's volume is seen through. Wine measures a drive by the file system of
    that folder: a FUSE folder that reports the floppy's FAT size where FUSE is there (so the
    percentages are those Windows shows), a plain folder otherwise."""

    def __init__(self, path):
        self.path = path
        self.server = None
        if not os.path.exists("/dev/fuse"):
            return
        self.server = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--serve", path,
                                        str(FLOPPY_VOLUME_BYTES // SECTOR)], stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 15
        while not os.path.ismount(path):
            if self.server.poll() is not None or time.monotonic() > deadline:
                self.close()
                return
            time.sleep(0.05)

    def total_bytes(self):
        """The size Wine reports for the volume: whole allocation units of 4,096 bytes (where Windows
        reports the FAT's 2,847 clusters of 512 bytes whole, Wine rounds them down to 355 units)."""
        volume = os.statvfs(self.path)
        return volume.f_blocks * volume.f_frsize // 4096 * 4096

    def close(self):
        if self.server is None:
            return
        end_fuse_server(self.path, self.server)
        self.server = None


class PellowUnderWineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.volume = VolumeFolder(wine_prefix.FLOPPY_VOLUME)
        wine_prefix.start_server()

    @classmethod
    def tearDownClass(cls):
        wine_prefix.stop_server()
        cls.volume.close()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="pellow-wine-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def file(self, name):
        return os.path.join(self.folder, name)

    def insert_floppy(self, image):
        """Puts the image into the prefix's floppy drive a:."""
        shutil.copyfile(image, wine_prefix.FLOPPY_IMAGE)

    def make_floppy(self, name):
        image = self.file(name)
        subprocess.run(["mkfs.fat", "-C", "-F", "12", image, "1440"], check=True, stdout=subprocess.DEVNULL)
        content = self.file("hello.txt")
        with open(content, "wb") as out:
            out.write(os.urandom(300000))
        subprocess.run(["mcopy", "-i", image, content, "::HELLO.BIN"], check=True)
        return image

    def run_pellow(self, *arguments):
        out, _, status = wine(PELLOW, *arguments, cwd=self.folder)
        return out, status

    def test_help_for_any_other_argument_count(self):
        for arguments in ([], ["a:"], ["a:", "copy.img", "extra"]):
            self.assertEqual(self.run_pellow(*arguments), (crlf(HELP), 0), arguments)

    def test_copies_a_whole_floppy_byte_for_byte(self):
        floppy = self.make_floppy("floppy.img")
        self.insert_floppy(floppy)
        out, status = self.run_pellow("a:", "copy.img")
        self.assertEqual(status, 0)
        self.assertEqual(out, crlf(completed_output(FLOPPY_BYTES, self.volume.total_bytes())))
        if self.volume.server:  # the FAT volume's size, as Windows reports it: the copy passes 100%
            self.assertTrue(out.endswith(b"\b\b\b\b\b\b\b\b101% done\r\nCompleted\r\n\r\n"))
        self.assertTrue(filecmp.cmp(floppy, self.file("copy.img"), shallow=False))

    def test_refuses_drives_that_are_not_removable(self):
        # C: is the prefix's own fixed drive, Z: the host's root folder, Q: is not mapped.
        for drive in ("c:", "Z:", "q:"):
            out, status = self.run_pellow(drive, "copy.img")
            self.assertEqual((out, status), (b"Error: %s must be a removable drive\r\n" % drive.encode(), 1))
        self.assertFalse(os.path.exists(self.file("copy.img")))

    def test_an_image_that_cannot_be_created(self):
        self.insert_floppy(self.make_floppy("floppy.img"))
        target = windows_path(self.file("no\\such\\folder\\copy.img"))
        out, status = self.run_pellow("a:", target)
        # The system's text for the code follows as it gives it, "\r\n" ended, so text mode makes it
        # "\r\r\n"; the exit status is the code: ERROR_PATH_NOT_FOUND.
        line = b"Error: Could not create output file: %s\r\n" % target.encode()
        self.assertTrue(out.startswith(line) and out.endswith(b"\r\r\n") and len(out) > len(line) + 3, out)
        self.assertEqual(status, 3)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--serve":
        serve_volume(sys.argv[2], int(sys.argv[3]))
    else:
        unittest.main(verbosity=2)
