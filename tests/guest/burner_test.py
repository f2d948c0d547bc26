"""quarrend on a real DVD burner behind a real kernel, in one guest boot.

tgtd (user-space SCSI target, MMC emulation, listening on 127.0.0.1 only) serves two drives over
iSCSI; qemu passes them to the guest as scsi-generic devices on virtio-scsi, and the guest's sr and
sg drivers make them /dev/sr0 (D:) and /dev/sr1 (E:). An empty backing file is a blank DVD+R; after
CLOSE TRACK tgt turns it into a DVD-ROM holding what was written. tgt has no RESERVE TRACK, so the
drive refuses libburn's SAO write and takes TAO: the burn passes only when the write falls back.

The guest reports on the blank disc, burns a small tree and ejects, reports on the empty drive,
tries the written disc again (refused, nothing changed), and cancels a burn on E: with SIGINT. The
host then reads D:'s disc with pycdlib."""

import datetime
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from engine_e2e import joliet_bytes, joliet_files, joliet_volume, opened_iso  # noqa: E402
import guest_vm  # noqa: E402
from tgt_target import Tgtd  # noqa: E402

QUARREND = os.environ.get("QUARREND", "quarrend")
LABEL = "GUESTDISC"
# 4,590,208 KB: tgt's blank DVD+R.
BLANK_DVD_KB = 4590208

# Modification times of the staged entries (UTC), one per file, so that a date taken from the
# wrong file shows.
FIRST_DATE = datetime.datetime(2003, 4, 5, 6, 7, 8, tzinfo=datetime.timezone.utc)

STEPS = r"""
step info-blank quarrend -info -r:d
step burn quarrend -v -r:d -l:GUESTDISC -eject /staging/*
step info-ejected quarrend -info -r:d
step load sg_start --load /dev/sr0
step written-before sha256sum /dev/sr0
step burn-again quarrend -v -r:d -l:OTHERDISC /second/*
step written-after sha256sum /dev/sr0
step mtimes sh -c 'cd /staging && find . -type f | sort | while read f; do echo "$(stat -c %Y "$f") $f"; done'

# Ctrl-C: SIGINT to quarrend in the foreground (a background job would ignore it) once it has
# read 40 MB of the 96 MB file: libisofs's and libburn's buffers hold 12 MB, so the drive is
# writing by then. (Its output goes to a file and arrives only at its end.)
cancel_burn() {
  ( i=0
    while [ $i -lt 1200 ]; do
      pid=$(pidof quarrend)
      read=$(awk '/^rchar/ {print $2}' /proc/$pid/io 2>/dev/null)
      if [ "${read:-0}" -gt 41943040 ]; then kill -INT $pid; break; fi
      sleep 0.1; i=$((i+1))
    done ) &
  watcher=$!
  quarrend -v -r:e /tmp/large; rc=$?
  kill $watcher 2>/dev/null; wait
  return $rc
}
mkdir /tmp/large && truncate -s 96M /tmp/large/zeros.bin
step cancel cancel_burn
"""


def make_tree(root):
    """The staged tree: names with blanks and non-ASCII letters, an empty file, a subfolder, random
    data; each file with its own modification time."""
    files = {
        "readme.txt": b"Burned through a real kernel.\n",
        "\u00dcbersicht \u00e4\u00f6\u00fc.txt": "Gr\u00fc\u00dfe\n".encode("utf-8"),
        "empty.dat": b"",
        "data.bin": os.urandom(700 * 1024 + 123),
        "folder with blanks/sub/deep.bin": os.urandom(300 * 1024),
    }
    for index, (relative, data) in enumerate(sorted(files.items())):
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
        stamp = (FIRST_DATE + datetime.timedelta(days=index, hours=index, seconds=index)).timestamp()
        os.utime(path, (stamp, stamp))
    return files


def disc_files(image):
    """{Joliet path: (bytes, UTC modification time)} of every file, and the Joliet volume id."""
    def utc(date):
        local = datetime.datetime(date.years_since_1900 + 1900, date.month, date.day_of_month, date.hour,
                                  date.minute, date.second, tzinfo=datetime.timezone.utc)
        return local - datetime.timedelta(minutes=15 * date.gmtoffset)
    with opened_iso(image) as iso:
        files = {path: (joliet_bytes(iso, path), utc(iso.get_record(joliet_path=path).date))
                 for path in joliet_files(iso)}
        return files, joliet_volume(iso)


# The guest's drivers for SCSI CD and DVD drives on virtio-scsi, loaded in this order.
DRIVE_MODULES = ("virtio_ring", "virtio", "virtio_pci_modern_dev", "virtio_pci_legacy_dev", "virtio_pci",
                 "scsi_common", "scsi_mod", "virtio_scsi", "cdrom", "sr_mod", "sg")


class BurnTrees:
    """What a burn test stages, made in `work`: the tree to burn (`files` at `staging`), a second tree
    that must never reach a written disc, and an image of a disc written before (`written`, labelled
    OLDDISC, holding the text `before`)."""

    def __init__(self, work, before):
        self.staging = os.path.join(work, "staging")
        self.files = make_tree(self.staging)
        self.second = os.path.join(work, "second")
        os.makedirs(self.second)
        with open(os.path.join(self.second, "other.txt"), "wb") as out:
            out.write(b"must never reach the written disc\n")
        old = os.path.join(work, "old")
        os.makedirs(old)
        with open(os.path.join(old, "old.txt"), "wb") as out:
            out.write(before)
        self.written = os.path.join(work, "written.iso")
        subprocess.run(["xorriso", "-as", "mkisofs", "-quiet", "-J", "-V", "OLDDISC", "-o", self.written, old],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def discs(self, work, drives):
        """{letter: backing file} for drives (letter, tgt --params, "blank" or "written"): an empty file
        for a blank disc, a copy of the written disc otherwise."""
        discs = {}
        for letter, _, state in drives:
            disc = os.path.join(work, letter + ".img")
            if state == "written":
                shutil.copy(self.written, disc)
            else:
                open(disc, "wb").close()
            discs[letter] = disc
        return discs

    def add_to(self, initramfs):
        initramfs.add_tree(self.staging, "/staging")
        initramfs.add_tree(self.second, "/second")


def boot_with_drives(system, image, work, drives, discs, program, timeout):
    """Boots the guest with tgtd serving each drive (letter, tgt --params, state) on its disc; the
    guest's run and tgtd's log, which says what the drives were asked to do."""
    target = Tgtd(work, [discs[letter] for letter, _, _ in drives], params=[params for _, params, _ in drives],
                  program=program)
    try:
        guest = guest_vm.boot(system, image, target.qemu_devices(), timeout=timeout,
                              log_path=os.path.join(work, "console.log"))
    finally:
        target.stop()
        with open(target.log_path) as log:
            tgtd_log = log.read()
    return guest, tgtd_log


class BurnedDiscChecks:
    """Checks of the discs a burn test wrote, for a test case with `discs`, `files` and `staging`."""

    def disc(self, letter):
        with open(self.discs[letter], "rb") as disc:
            return disc.read()

    def assert_reads_back(self, letter, label):
        """The disc holds the staged tree with each file's modification time, read by pycdlib (Joliet),
        and the volume id, read by isoinfo."""
        files, volume = disc_files(self.discs[letter])
        self.assertEqual(label, volume)
        self.assertEqual(sorted("/" + name for name in self.files), sorted(files))
        for name, data in self.files.items():
            with self.subTest(name=name):
                got, date = files["/" + name]
                self.assertEqual(hashlib.sha256(data).hexdigest(), hashlib.sha256(got).hexdigest())
                self.assertEqual(int(os.stat(os.path.join(self.staging, name)).st_mtime), int(date.timestamp()))
        primary = subprocess.run(["isoinfo", "-d", "-i", self.discs[letter]], check=True, stdout=subprocess.PIPE,
                                 universal_newlines=True).stdout
        self.assertIn("Volume id: %s\n" % label, primary)


class BurnerGuestTest(guest_vm.GuestTestCase):
    @classmethod
    def setUpClass(cls):
        work = tempfile.mkdtemp(prefix="quarrend-burner-guest-")
        cls.addClassCleanup(shutil.rmtree, work, ignore_errors=True)
        system = guest_vm.GuestSystem()
        cls.staging = os.path.join(work, "staging")
        cls.files = make_tree(cls.staging)
        second = os.path.join(work, "second")
        os.makedirs(second)
        with open(os.path.join(second, "other.txt"), "wb") as out:
            out.write(b"must never reach the written disc\n")
        cls.discs = [os.path.join(work, "d.img"), os.path.join(work, "e.img")]
        for disc in cls.discs:
            open(disc, "wb").close()  # blank DVD+R

        initramfs = guest_vm.Initramfs(system, work)
        initramfs.add_program(QUARREND, "quarrend")
        initramfs.add_program("/usr/bin/sg_start", "sg_start")  # loads the ejected disc again
        initramfs.add_iconv()
        initramfs.add_tree(cls.staging, "/staging")
        initramfs.add_tree(second, "/second")
        initramfs.load_modules(*DRIVE_MODULES)
        initramfs.wait_for("/dev/sr0", "/dev/sr1")
        image = initramfs.pack(STEPS)

        target = Tgtd(work, cls.discs)
        try:
            cls.guest = guest_vm.boot(system, image, target.qemu_devices(), timeout=420,
                                    log_path=os.path.join(work, "console.log"))
        finally:
            target.stop()
        print(cls.guest.timings(), file=sys.stderr)

    def test_info_reports_the_blank_dvd_as_a_writable_blank_medium(self):
        out = self.step("info-blank", 0).text()
        self.assertIn("Recorder information: STGT_DVD DVD101 0010\n", out)
        self.assertIn("Media Type: CD-ROM Writable Blank \n", out)
        self.assertIn("Total disk size: %d KB\nAvailable disk space: %d KB\n" % (BLANK_DVD_KB, BLANK_DVD_KB), out)

    def test_the_burn_falls_back_from_sao_to_tao_and_succeeds(self):
        step = self.step("burn", 0)
        self.assertIn("Done. Status: 00000000\n", step.text())
        self.assertIn(b"the drive refused to write in SAO mode; writing in TAO mode", step.stderr)

    def test_the_disc_holds_the_tree_read_back_on_the_host(self):
        files, volume = disc_files(self.discs[0])
        self.assertEqual(LABEL, volume)
        self.assertEqual(sorted("/" + name for name in self.files), sorted(files))
        for name, data in self.files.items():
            with self.subTest(name=name):
                got = files["/" + name][0]
                self.assertEqual(len(data), len(got))
                self.assertEqual(hashlib.sha256(data).hexdigest(), hashlib.sha256(got).hexdigest())

    def test_the_disc_keeps_each_file_s_modification_time(self):
        guest_times = {}
        for line in self.step("mtimes", 0).text().splitlines():
            stamp, _, name = line.partition(" ")
            guest_times["/" + name[2:]] = int(stamp)
        files, _ = disc_files(self.discs[0])
        for name in self.files:
            with self.subTest(name=name):
                expected = int(os.stat(os.path.join(self.staging, name)).st_mtime)
                self.assertEqual(expected, guest_times["/" + name], "the guest's copy lost its time")
                self.assertEqual(expected, int(files["/" + name][1].timestamp()), "the disc's date is not the file's")

    def test_info_after_the_eject_finds_no_medium(self):
        out = self.step("info-ejected", 0).text()
        self.assertIn("Media Type: No media\n", out)

    def test_the_written_disc_is_refused_and_left_as_it_was(self):
        step = self.step("burn-again", 16)
        self.assertIn("The media is not a type that can be used. ", step.text())
        self.step("load", 0)
        before = self.step("written-before", 0).text().split()[0]
        self.assertEqual(before, self.step("written-after", 0).text().split()[0])
        with open(self.discs[0], "rb") as disc:
            self.assertEqual(hashlib.sha256(disc.read()).hexdigest(), before)

    def test_ctrl_c_cancels_the_burn(self):
        out = self.step("cancel", 13).text()
        self.assertIn("\n\nCtrl-C detected. Cancelling current operation\n\n", out)
        self.assertIn("The user canceled the operation. ", out)


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("skipped: tgtd needs root", file=sys.stderr)
        sys.exit(77)
    unittest.main()
