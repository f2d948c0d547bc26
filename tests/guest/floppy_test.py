"""pellow on a real floppy drive: a FAT floppy image in qemu's floppy controller, Debian's floppy
driver in the guest, /dev/fd0 found as A: with no device map. The copy must equal the image, and
the progress stream must be the one pellow prints for the same image on the host."""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import guest_vm  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from system_tools import system_tool  # noqa: E402

PELLOW = os.environ.get("PELLOW", "pellow")

STEPS = r"""
step removable cat /sys/block/fd0/removable
step copy pellow a: /tmp/copy.img
step copy-sum sha256sum /tmp/copy.img
"""


def make_floppy(path):
    """A 1.44 MB FAT12 floppy holding half a megabyte and more of random bytes, so that a sector
    read from the wrong place shows."""
    subprocess.run([system_tool("mkfs.fat"), "-C", "-F", "12", "-n", "GUESTFLOPPY", path, "1440"], check=True,
                   stdout=subprocess.DEVNULL)
    folder = os.path.dirname(path)
    for index, size in enumerate((100, 40000, 700000)):
        source = os.path.join(folder, "file%d.bin" % index)
        with open(source, "wb") as out:
            out.write(os.urandom(size))
        subprocess.run(["mcopy", "-i", path, source, "::FILE%d.BIN" % index], check=True)


def host_pellow_output(image, work):
    """pellow's output for the same image mapped as a: on the host."""
    links = os.path.join(work, "config", "quarrend", "dosdevices")
    os.makedirs(links)
    os.symlink(image, os.path.join(links, "a:"))
    result = subprocess.run([PELLOW, "a:", os.path.join(work, "host-copy.img")], stdout=subprocess.PIPE,
                            env=dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config")), check=True)
    return result.stdout


class FloppyGuestTest(guest_vm.GuestTestCase):
    @classmethod
    def setUpClass(cls):
        work = tempfile.mkdtemp(prefix="pellow-floppy-guest-")
        cls.addClassCleanup(shutil.rmtree, work, ignore_errors=True)
        system = guest_vm.GuestSystem()
        cls.floppy = os.path.join(work, "floppy.img")
        make_floppy(cls.floppy)
        cls.host_output = host_pellow_output(cls.floppy, work)

        initramfs = guest_vm.Initramfs(system, work)
        initramfs.add_program(PELLOW, "pellow")
        initramfs.load_modules("floppy")
        initramfs.wait_for("/dev/fd0")
        image = initramfs.pack(STEPS)
        drive = ["-drive", "if=floppy,index=0,format=raw,readonly=on,file=" + cls.floppy]
        cls.guest = guest_vm.boot(system, image, drive, timeout=300, log_path=os.path.join(work, "console.log"))
        print(cls.guest.timings(), file=sys.stderr)

    def test_the_floppy_drive_is_removable(self):
        self.assertEqual("1", self.step("removable", 0).text().strip())

    def test_the_copy_equals_the_floppy(self):
        self.step("copy", 0)
        with open(self.floppy, "rb") as image:
            expected = hashlib.sha256(image.read()).hexdigest()
        self.assertEqual(expected, self.step("copy-sum", 0).text().split()[0])

    def test_the_progress_stream_is_the_one_printed_on_the_host(self):
        step = self.step("copy", 0)
        self.assertEqual(self.host_output, step.stdout)
        self.assertEqual(b"", step.stderr)


if __name__ == "__main__":
    unittest.main()
