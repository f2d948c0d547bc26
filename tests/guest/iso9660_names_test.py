"""A file and a folder whose names differ only in case (README and Readme/, sub/DATA and sub/Data/),
read by Debian's kernel in the guest from a disc quarrend wrote on the host, in each of the
kernel's three views: the plain ISO 9660 tree (-o norock,nojoliet, whose names drop ";1" and the
dot before it and are shown in lower case) lists every name once and reaches the file under the
name quarrend told; Joliet (-o norock) and Rock Ridge keep the names quarrend gave them there."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import guest_vm  # noqa: E402

QUARREND = os.environ.get("QUARREND", "quarrend")

FILES = {"t/README": b"the file README\n", "t/Readme/in.txt": b"inside the folder Readme\n",
         "t/sub/DATA": b"the file DATA\n", "t/sub/Data/x.txt": b"inside the folder Data\n"}

STEPS = r"""
mkdir -p /mnt
step plain-mount mount -t iso9660 -o ro,norock,nojoliet /dev/sr0 /mnt
step plain-top ls -1 /mnt/t
step plain-sub ls -1 /mnt/t/sub
step plain-file cat /mnt/t/readm1
step plain-sub-file cat /mnt/t/sub/dat1
step plain-folder cat /mnt/t/readme/in.txt
step plain-sub-folder cat /mnt/t/sub/data/x.txt
step plain-umount umount /mnt
step joliet-mount mount -t iso9660 -o ro,norock /dev/sr0 /mnt
step joliet-top ls -1 /mnt/t
step joliet-file cat /mnt/t/README
step joliet-umount umount /mnt
step rock-ridge-mount mount -t iso9660 -o ro /dev/sr0 /mnt
step rock-ridge-top ls -1 /mnt/t
step rock-ridge-sub ls -1 /mnt/t/sub
step rock-ridge-file cat /mnt/t/sub/DATA
step rock-ridge-umount umount /mnt
"""


def lines(step):
    return step.text().splitlines()


class Iso9660NamesGuestTest(guest_vm.GuestTestCase):
    @classmethod
    def setUpClass(cls):
        work = tempfile.mkdtemp(prefix="quarrend-iso9660-guest-")
        cls.addClassCleanup(shutil.rmtree, work, ignore_errors=True)
        system = guest_vm.GuestSystem()
        for relative, data in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(work, relative)), exist_ok=True)
            with open(os.path.join(work, relative), "wb") as out:
                out.write(data)
        links = os.path.join(work, "config", "quarrend", "dosdevices")
        os.makedirs(links)
        disc = os.path.join(work, "disc.iso")
        os.symlink(disc, os.path.join(links, "x:"))
        cls.written = subprocess.run([QUARREND, "-nologo", "-r:x", os.path.join(work, "t")], cwd=work,
                                     env=dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config")),
                                     capture_output=True, text=True)

        initramfs = guest_vm.Initramfs(system, work)
        initramfs.load_modules("virtio_ring", "virtio", "virtio_pci_modern_dev", "virtio_pci_legacy_dev",
                               "virtio_pci", "scsi_common", "scsi_mod", "virtio_scsi", "cdrom", "sr_mod", "isofs")
        initramfs.wait_for("/dev/sr0")
        image = initramfs.pack(STEPS)
        drive = ["-device", "virtio-scsi-pci,id=scsi", "-drive",
                 "if=none,id=disc,format=raw,media=cdrom,readonly=on,file=" + disc, "-device", "scsi-cd,drive=disc"]
        cls.guest = guest_vm.boot(system, image, drive, timeout=300, log_path=os.path.join(work, "console.log"))
        print(cls.guest.timings(), file=sys.stderr)

    def test_quarrend_tells_what_each_file_became_in_the_plain_tree(self):
        self.assertEqual(0, self.written.returncode, self.written.stderr)
        for told in ("/t/README: stored in the plain ISO 9660 tree as /T/READM1.;1; readers of that tree alone "
                     "would not tell it from the folder /T/README (Joliet and Rock Ridge keep its name)",
                     "/t/sub/DATA: stored in the plain ISO 9660 tree as /T/SUB/DAT1.;1;"):
            self.assertIn(told, self.written.stderr)

    def test_the_plain_tree_lists_each_name_once_and_reaches_every_entry(self):
        self.step("plain-mount", 0)
        self.assertEqual(["readm1", "readme", "sub"], lines(self.step("plain-top", 0)))
        self.assertEqual(["dat1", "data"], lines(self.step("plain-sub", 0)))
        self.assertEqual(FILES["t/README"], self.step("plain-file", 0).stdout)
        self.assertEqual(FILES["t/sub/DATA"], self.step("plain-sub-file", 0).stdout)
        self.assertEqual(FILES["t/Readme/in.txt"], self.step("plain-folder", 0).stdout)
        self.assertEqual(FILES["t/sub/Data/x.txt"], self.step("plain-sub-folder", 0).stdout)
        self.step("plain-umount", 0)

    def test_joliet_and_rock_ridge_keep_their_names(self):
        self.step("joliet-mount", 0)
        self.assertEqual(["README", "Readme1", "sub"], lines(self.step("joliet-top", 0)))
        self.assertEqual(FILES["t/README"], self.step("joliet-file", 0).stdout)
        self.step("rock-ridge-mount", 0)
        self.assertEqual(["README", "Readme", "sub"], lines(self.step("rock-ridge-top", 0)))
        self.assertEqual(["DATA", "Data"], lines(self.step("rock-ridge-sub", 0)))
        self.assertEqual(FILES["t/sub/DATA"], self.step("rock-ridge-file", 0).stdout)


if __name__ == "__main__":
    unittest.main()
