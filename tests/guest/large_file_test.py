"""A file over 4 GiB burned on a DVD-R and on a BD-R behind a real kernel, verified, and read back by the
guest kernel, in one guest boot. Labelled `guest-large` (besides `guest`): it moves some 17 GB through
the emulated drives and takes minutes, so a pass short of time leaves it out with `ctest -LE guest-large`.

The file is sparse in the guest (zeros but for three marks: at its start, across the 4 GiB boundary and
at its end), and the emulation stores blocks of zeros as holes, so the discs stay small on the host.
ISO 9660 keeps a file this large in several extents (level 3); the guest kernel's isofs must join them:
it reports the file's size and the marks where they were written."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import guest_vm  # noqa: E402
import tgt_build  # noqa: E402
from tgt_target import Tgtd  # noqa: E402

QUARREND = os.environ.get("QUARREND", "quarrend")
SIZE = 4 * 1024 ** 3 + 64 * 1024  # 4 GiB and 64 KiB
# (offset, mark): the start, across the 4 GiB boundary, the last bytes.
MARKS = [(0, "first"), (4 * 1024 ** 3 - 3, "boundary"), (SIZE - 4, "last")]

DRIVES = [("d", "medium=dvd-r"), ("e", "medium=bd-r")]

STEPS = r"""
make_large() {
  mkdir -p /tmp/large && truncate -s %(size)d /tmp/large/large.bin || return 1
%(marks)s
}

# The file's size and its marks as the guest kernel reads them from the disc.
kernel_read() {
  mkdir -p /mnt && mount -t iso9660 -o ro $1 /mnt || return 1
  stat -c %%s /mnt/large.bin
%(reads)s
  umount /mnt
}

step make make_large
step dvd-burn quarrend -v -verify -r:d -l:LARGEDVD /tmp/large/*
step dvd-kernel-read kernel_read /dev/sr0
step bd-burn quarrend -v -verify -r:e -l:LARGEBD /tmp/large/*
step bd-kernel-read kernel_read /dev/sr1
""" % {
    "size": SIZE,
    "marks": "\n".join("  printf %s | dd of=/tmp/large/large.bin bs=1 seek=%d conv=notrunc 2>/dev/null || return 1"
                       % (mark, offset) for offset, mark in MARKS),
    "reads": "\n".join("  dd if=/mnt/large.bin bs=1 skip=%d count=%d 2>/dev/null; echo" % (offset, len(mark))
                       for offset, mark in MARKS),
}


class LargeFileGuestTest(guest_vm.GuestTestCase):
    @classmethod
    def setUpClass(cls):
        work = tempfile.mkdtemp(prefix="quarrend-large-guest-")
        cls.addClassCleanup(shutil.rmtree, work, ignore_errors=True)
        system = guest_vm.GuestSystem()
        tgtd = tgt_build.cd_tgtd()
        cls.discs = [os.path.join(work, letter + ".img") for letter, _ in DRIVES]
        for disc in cls.discs:
            open(disc, "wb").close()
        initramfs = guest_vm.Initramfs(system, work)
        initramfs.add_program(QUARREND, "quarrend")
        initramfs.add_iconv()
        initramfs.load_modules("virtio_ring", "virtio", "virtio_pci_modern_dev", "virtio_pci_legacy_dev",
                               "virtio_pci", "scsi_common", "scsi_mod", "virtio_scsi", "cdrom", "sr_mod", "sg",
                               "isofs")
        initramfs.wait_for("/dev/sr0", "/dev/sr1")
        image = initramfs.pack(STEPS)
        target = Tgtd(work, cls.discs, params=[params for _, params in DRIVES], program=tgtd)
        try:
            cls.guest = guest_vm.boot(system, image, target.qemu_devices(), timeout=3000,
                                      log_path=os.path.join(work, "console.log"))
        finally:
            target.stop()
        print(cls.guest.timings(), file=sys.stderr)

    def test_the_file_is_burned_verified_and_read_back_whole_on_both_media(self):
        self.step("make", 0)
        for medium in ("dvd", "bd"):
            with self.subTest(medium=medium):
                out = self.step(medium + "-burn", 0).text()
                self.assertIn("Done. Status: 00000000\n", out)
                self.assertIn("the disc holds what was staged", out)
                lines = self.step(medium + "-kernel-read", 0).text().splitlines()
                self.assertEqual([str(SIZE)] + [mark for _, mark in MARKS], lines)

    def test_the_discs_stay_sparse_on_the_host(self):
        for disc in self.discs:
            with self.subTest(disc=os.path.basename(disc)):
                stat = os.stat(disc)
                self.assertGreater(stat.st_size, SIZE)
                self.assertLess(stat.st_blocks * 512, 64 * 1024 * 1024)


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("skipped: tgtd needs root", file=sys.stderr)
        sys.exit(77)
    unittest.main()
