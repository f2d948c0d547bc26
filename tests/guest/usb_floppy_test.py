"""pellow on USB floppy drives: two USB mass-storage devices on qemu's xHCI controller, Debian's
usb-storage and sd drivers in the guest, no /dev/fd0 and no device map. The removable one holding a
1.44 MB floppy takes A: by itself and its copy equals the floppy; the other, reported as a fixed disk
though its medium has a floppy's size, takes no letter, so B: leads to no drive and pellow says so."""

import hashlib
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import guest_vm  # noqa: E402
from floppy_test import make_floppy  # noqa: E402

PELLOW = os.environ.get("PELLOW", "pellow")

STEPS = r"""
step removable cat /sys/block/sda/removable /sys/block/sdb/removable
step copy pellow a: /tmp/copy.img
step copy-sum sha256sum /tmp/copy.img
step no-drive pellow b: /tmp/b.img
"""

USB_MODULES = ["usb-common", "usbcore", "xhci-hcd", "xhci-pci", "scsi_common", "scsi_mod", "usb-storage",
               "crct10dif_common", "crct10dif_generic", "crc-t10dif", "crc64", "crc64_rocksoft_generic",
               "crc64-rocksoft", "t10-pi", "sd_mod"]


class UsbFloppyGuestTest(guest_vm.GuestTestCase):
    @classmethod
    def setUpClass(cls):
        work = tempfile.mkdtemp(prefix="pellow-usb-floppy-guest-")
        cls.addClassCleanup(shutil.rmtree, work, ignore_errors=True)
        system = guest_vm.GuestSystem()
        cls.floppy = os.path.join(work, "floppy.img")
        make_floppy(cls.floppy)
        fixed = os.path.join(work, "fixed.img")
        make_floppy(fixed)

        initramfs = guest_vm.Initramfs(system, work)
        initramfs.add_program(PELLOW, "pellow")
        initramfs.load_modules(*USB_MODULES)
        initramfs.wait_for("/dev/sda", "/dev/sdb")
        image = initramfs.pack(STEPS)
        devices = ["-device", "qemu-xhci"]
        for name, path, removable in (("fixed", fixed, "off"), ("floppy", cls.floppy, "on")):
            devices += ["-drive", "if=none,id=%s,format=raw,readonly=on,file=%s" % (name, path),
                        "-device", "usb-storage,drive=%s,removable=%s" % (name, removable)]
        cls.guest = guest_vm.boot(system, image, devices, timeout=300, log_path=os.path.join(work, "console.log"))
        print(cls.guest.timings(), file=sys.stderr)

    def test_one_drive_is_removable_and_the_other_fixed(self):
        self.assertEqual(["0", "1"], sorted(self.step("removable", 0).text().split()))

    def test_a_is_the_removable_drive_and_its_copy_equals_the_floppy(self):
        self.step("copy", 0)
        with open(self.floppy, "rb") as image:
            expected = hashlib.sha256(image.read()).hexdigest()
        self.assertEqual(expected, self.step("copy-sum", 0).text().split()[0])

    def test_the_fixed_disk_takes_no_letter_and_pellow_says_where_letters_come_from(self):
        step = self.step("no-drive", 1)
        self.assertEqual(b"Error: b: must be a removable drive\n", step.stdout)
        self.assertIn(b"pellow: drive letter B: no drive has this letter", step.stderr)
        self.assertIn(b"device map folder /tmp/.config/quarrend/dosdevices", step.stderr)


if __name__ == "__main__":
    unittest.main()
