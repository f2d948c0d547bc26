"""quarrend on CD-R and CD-RW burners behind a real kernel, with erases and drive faults, in one guest
boot.

tgtd here is tgt's MMC emulation extended to play CD media (tgt/cd-burner.diff, built by tgt_build.py):
each logical unit holds its own medium and fault knobs. An empty backing file is a blank disc, a
non-empty one a closed disc of one session. BLANK and closing a session take a while, during which
the drive answers NOT READY with progress, as real drives do; a finished burn or blank raises a
media-change report. The guest's sr driver makes the units /dev/sr0 (D:), /dev/sr1 (E:), ... in the
order of DRIVES below; the host reads the written discs back with pycdlib and isoinfo.

The guest burns a blank CD-R and tries the written one again; quick-erases a written CD-RW and burns
it at 4x, full-erases another; meets a write error, a refused BLANK and one that fails at its end, and
a drive that stops answering mid-burn; cancels a quick erase with SIGINT; finds with -verify a block
the drive stored changed, in a file and in a path table, a directory and a volume descriptor; and checks the emulation itself where quarrend cannot reach it (a write
off the next writable address, a test write, a drive without SAO)."""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import pycdlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import burner_test  # noqa: E402
import guest_vm  # noqa: E402
import tgt_build  # noqa: E402

QUARREND = os.environ.get("QUARREND", "quarrend")
# 719,698 KB: an 80-minute disc, 359,849 blocks of 2 KiB.
BLANK_CD_KB = 719698
# A block of data.bin (about 350 blocks from near the start of the disc) that drive L stores changed.
CORRUPT_BLOCK = 200

# (letter, tgt --params, the disc at boot: "blank" or "written"). Timings are short so that the
# boot stays short, but long enough for several rounds of polling.
DRIVES = [
    ("d", "medium=cdr", "blank"),
    ("e", "medium=cdrw", "written"),
    ("f", "medium=cdrw,blank_full_ms=4000", "written"),
    ("g", "medium=cdrw,write_error_at=300", "blank"),
    ("h", "medium=cdrw,blank_error=now", "written"),
    ("i", "medium=cdrw,blank_error=late", "written"),
    ("j", "medium=cdrw,blank_quick_ms=10000", "written"),
    ("k", "medium=cdr,sao=0", "blank"),
    ("l", "medium=cdr,corrupt_at=%d" % CORRUPT_BLOCK, "blank"),
    ("m", "medium=cdrw,hang_at=100,hang_seconds=15", "blank"),
]

# Drives that store one structure of the disc changed (its block's first byte), found by laying the
# same disc out on the host first: (letter, where, what -verify must call it).
STRUCTURE_DRIVES = [
    ("n", "iso9660-l-path-table", "the L path table of the ISO 9660 tree"),
    ("o", "joliet-root", "the directory of / in the Joliet tree"),
    ("p", "primary-descriptor", "the primary volume descriptor"),
]


def little32(data, at):
    return int.from_bytes(data[at:at + 4], "little")


def structure_blocks(work, staging):
    """The blocks of the structures above on the disc that the corrupting burns write, laid out on the
    host by quarrend itself (an image recorder lays out the same tree the same way)."""
    config = os.path.join(work, "host-config")
    os.makedirs(os.path.join(config, "quarrend", "dosdevices"))
    image = os.path.join(work, "layout.iso")
    os.symlink(image, os.path.join(config, "quarrend", "dosdevices", "x:"))
    names = sorted(os.listdir(staging))
    subprocess.run([QUARREND, "-r:x", "-l:CORRUPT"] + [os.path.join(staging, name) for name in names], check=True,
                   env=dict(os.environ, XDG_CONFIG_HOME=config), stdout=subprocess.DEVNULL)
    with open(image, "rb") as f:
        disc = f.read()
    primary = disc[16 * 2048:17 * 2048]
    joliet = next(disc[block * 2048:(block + 1) * 2048] for block in range(17, 32) if disc[block * 2048] == 2)
    joliet_table = little32(joliet, 140) * 2048
    return {
        "iso9660-l-path-table": little32(primary, 140),
        "joliet-root": little32(disc, joliet_table + 2),
        "primary-descriptor": 16,
    }


STEPS = r"""
step cdr-info-blank quarrend -info -r:d
step cdr-burn quarrend -v -verify -r:d -l:CDRDISC /staging/*
step cdr-kernel-read sha256sum /dev/sr0
step cdr-info-written quarrend -info -r:d
step cdr-burn-again quarrend -v -r:d -l:OTHERDISC /second/*
step cdr-erase quarrend -e -r:d
step rw-info-written quarrend -info -r:e
step rw-erase-burn quarrend -v -e -s:4 -r:e -l:RWDISC /staging/*
step rw-full-erase quarrend -f -r:f
step rw-info-erased quarrend -info -r:f
step write-error quarrend -v -r:g -l:FAULTY /staging/*
step write-error-info quarrend -info -r:g
step blank-refused quarrend -f -r:h
step blank-refused-info quarrend -info -r:h
step blank-fails-late quarrend -f -r:i
step blank-fails-late-info quarrend -info -r:i
step hang quarrend -v -r:m -l:HANG /staging/*
step hang-info quarrend -info -r:m

# Ctrl-C once the quick erase runs: quarrend holds /dev/sr6 open and libburn's erase thread runs
# beside its main one, seen three polls in a row (the drive scan opens each drive only briefly).
# (quarrend's output goes to a file and arrives only at its end.)
cancel_erase() {
  ( i=0; seen=0
    while [ $i -lt 600 ]; do
      pid=$(pidof quarrend)
      if [ -n "$pid" ] && ls -l /proc/$pid/fd 2>/dev/null | grep -q /dev/sr6 &&
         [ $(ls /proc/$pid/task | wc -l) -gt 1 ]; then seen=$((seen+1)); else seen=0; fi
      if [ $seen -ge 3 ]; then kill -INT $pid; break; fi
      sleep 0.2; i=$((i+1))
    done ) &
  watcher=$!
  quarrend -v -e -r:j /staging/*; rc=$?
  kill $watcher 2>/dev/null; wait
  return $rc
}
step cancel-erase cancel_erase
step cancel-erase-info quarrend -info -r:j
# A WRITE away from the next writable address (0 on a blank disc) is refused. (On K, which takes
# only TAO: libburn's probes leave the other drives set to SAO, where a WRITE before the cue sheet
# is out of sequence.)
dd if=/dev/zero of=/tmp/block bs=2048 count=1 2>/dev/null
step nwa-check sg_raw -s 2048 -i /tmp/block /dev/sr7 2a 00 00 00 00 10 00 00 01 00
step dummy-burn xorriso -as cdrecord -v dev=/dev/sr7 -dummy -tao /image.iso
step dummy-info quarrend -info -r:k
step tao-burn quarrend -v -r:k -l:TAODISC /staging/*
step corrupting-burn quarrend -v -verify -r:l -l:CORRUPT /staging/*
step corrupt-structure-n quarrend -verify -r:n -l:CORRUPT /staging/*
step corrupt-structure-o quarrend -verify -r:o -l:CORRUPT /staging/*
step corrupt-structure-p quarrend -verify -r:p -l:CORRUPT /staging/*
"""


class CdBurnerGuestTest(burner_test.BurnedDiscChecks, guest_vm.GuestTestCase):
    @classmethod
    def setUpClass(cls):
        work = tempfile.mkdtemp(prefix="quarrend-cd-guest-")
        cls.addClassCleanup(shutil.rmtree, work, ignore_errors=True)
        system = guest_vm.GuestSystem()
        tgtd = tgt_build.cd_tgtd()
        trees = burner_test.BurnTrees(work, b"what the rewritable disc held before\n")
        cls.staging, cls.files, cls.written = trees.staging, trees.files, trees.written
        cls.structure_blocks = structure_blocks(work, cls.staging)
        drives = DRIVES + [(letter, "medium=cdr,corrupt_at=%d" % cls.structure_blocks[where], "blank")
                           for letter, where, _ in STRUCTURE_DRIVES]
        cls.discs = trees.discs(work, drives)

        initramfs = guest_vm.Initramfs(system, work)
        initramfs.add_program(QUARREND, "quarrend")
        initramfs.add_program("/usr/bin/xorriso", "xorriso")
        initramfs.add_program("/usr/bin/sg_raw", "sg_raw")
        initramfs.add_iconv()
        trees.add_to(initramfs)
        shutil.copy(cls.written, os.path.join(initramfs.root, "image.iso"))
        initramfs.load_modules(*burner_test.DRIVE_MODULES)
        initramfs.wait_for(*["/dev/sr%d" % index for index in range(len(drives))])
        image = initramfs.pack(STEPS)

        cls.guest, cls.tgtd_log = burner_test.boot_with_drives(system, image, work, drives, cls.discs, tgtd,
                                                               timeout=780)
        print(cls.guest.timings(), file=sys.stderr)

    def assert_logged(self, lun, pattern):
        self.assertRegex(self.tgtd_log, r"lun %d: %s" % (lun, pattern))

    # A blank CD-R: the report, a burn (SAO, the drive's first choice), the written disc.

    def test_info_reports_a_blank_cd_r(self):
        out = self.step("cdr-info-blank", 0).text()
        self.assertIn("Media Type: CD-ROM Writable Blank \n", out)
        self.assertIn("Max recording speed for this media: 48X\n", out)
        self.assertIn("Total disk size: %d KB\nAvailable disk space: %d KB\n" % (BLANK_CD_KB, BLANK_CD_KB), out)

    def test_a_labelled_burn_on_a_cd_r_reads_back_on_the_host(self):
        step = self.step("cdr-burn", 0)
        self.assertIn("Done. Status: 00000000\n", step.text())
        # Read back through libburn and compared: a clean disc verifies.
        self.assertIn("the volume label: the disc holds what was staged\n", step.text())
        self.assertNotIn(b"writing in TAO mode", step.stderr)
        self.assert_logged(1, r"session closed")
        self.assert_reads_back("d", "CDRDISC")

    def test_the_guest_kernel_reads_the_new_disc_after_the_burn(self):
        # The drive's media-change report makes the kernel read the disc's size again.
        self.assertEqual(hashlib.sha256(self.disc("d")).hexdigest(), self.step("cdr-kernel-read", 0).text().split()[0])

    def test_the_written_cd_r_is_reported_full_and_refuses_a_burn_and_an_erase(self):
        out = self.step("cdr-info-written", 0).text()
        self.assertIn("Media Type: CD-ROM Non-writable Non-blank \n", out)
        self.assertIn("Available disk space: 0 KB\n", out)
        self.assertIn("The disc cannot hold any more data. ", self.step("cdr-burn-again", 28).text())
        self.assertIn("The media is not a type that can be used. ", self.step("cdr-erase", 16).text())
        self.assertEqual(self.step("cdr-kernel-read", 0).text().split()[0], hashlib.sha256(self.disc("d")).hexdigest())

    # CD-RW: written, quick erase plus a burn at 4x; a full erase.

    def test_info_reports_a_written_cd_rw_as_non_blank(self):
        out = self.step("rw-info-written", 0).text()
        self.assertIn("Media Type: CD-ROM Writable Rewritable Non-blank \n", out)
        self.assertIn("Max recording speed for this media: 10X\n", out)

    def test_a_quick_erase_and_a_burn_on_a_cd_rw_read_back_on_the_host(self):
        out = self.step("rw-erase-burn", 0).text()
        self.assertIn("Erasing disk...\n...done\n", out)
        self.assertIn("Done. Status: 00000000\n", out)
        self.assert_logged(2, r"BLANK type 1 done")
        self.assert_reads_back("e", "RWDISC")

    def test_the_speed_asked_for_reaches_the_drive(self):
        self.step("rw-erase-burn", 0)
        self.assert_logged(2, r"SET CD SPEED read \d+ write 706 kB/s")

    def test_a_full_erase_leaves_a_blank_cd_rw(self):
        self.step("rw-full-erase", 0)
        self.assert_logged(3, r"BLANK type 0 done")
        out = self.step("rw-info-erased", 0).text()
        self.assertIn("Media Type: CD-ROM Writable Rewritable Blank \n", out)
        self.assertIn("Available disk space: %d KB\n" % BLANK_CD_KB, out)
        self.assertEqual(b"", self.disc("f"))

    # Drive faults: each ends with a message and an exit status that say so, and the drive answers
    # the next run.

    def test_drive_faults_end_the_run_and_leave_the_drive_usable(self):
        faults = [  # (step, drive's words on standard error, report after it, disc kept as it was)
            ("write-error", b"[3 0C 00] Medium error. Write error.", "write-error-info", None),
            ("blank-refused", b"[3 51 00] Medium error. Erase failure.", "blank-refused-info", "h"),
            ("blank-fails-late", b"Asynchronous SCSI error : [3 51 00] Medium error. Erase failure.",
             "blank-fails-late-info", "i"),
            ("hang", b"[4 44 00]", "hang-info", None),  # no answer for 15 s, then an internal failure
        ]
        with open(self.written, "rb") as written:
            old = written.read()
        for name, words, report, kept in faults:
            with self.subTest(fault=name):
                step = self.step(name, 14)
                self.assertIn("A generic error occurred. ", step.text())
                self.assertIn(words, step.stderr)
                self.assertIn("Recorder information: STGT_DVD DVD101 0010\n", self.step(report, 0).text())
                if kept:
                    self.assertEqual(old, self.disc(kept))

    def test_ctrl_c_during_a_quick_erase_lets_the_drive_finish_and_records_nothing(self):
        out = self.step("cancel-erase", 0).text()
        self.assertIn("Erasing disk...\n\n\nCtrl-C detected. Cancelling current operation\n\n...done\n", out)
        self.assertNotIn("Recording disk", out)
        self.assert_logged(7, r"BLANK type 1 done")
        self.assertIn("Media Type: CD-ROM Writable Rewritable Blank \n", self.step("cancel-erase-info", 0).text())
        self.assertEqual(b"", self.disc("j"))

    # The next two cases are self-checks of the emulation, not of quarrend: quarrend makes no test writes
    # and sends no WRITE of its own; they prove that the drive the other cases run against keeps MMC's
    # rules.

    def test_emulator_self_check_a_test_write_leaves_the_disc_blank(self):
        self.step("dummy-burn", 0)
        self.assert_logged(8, r"test write done, disc unchanged")
        self.assertIn("Media Type: CD-ROM Writable Blank \n", self.step("dummy-info", 0).text())

    def test_emulator_self_check_a_write_off_the_next_writable_address_is_refused(self):
        step = self.guest.step("nwa-check")
        self.assertNotEqual(0, step.status, step)
        self.assertIn("Invalid address for write", step.text() + step.stderr.decode())
        self.assert_logged(8, r"WRITE at 16, next writable address 0")

    def test_a_block_the_drive_stored_changed_is_found_by_verify(self):
        # The drive reports success and stores one byte of the block changed; -verify, reading the
        # disc back through libburn, names it.
        iso = pycdlib.PyCdlib()
        iso.open(self.discs["l"])
        start = iso.get_record(joliet_path="/data.bin").extent_location()
        iso.close()
        offset = (CORRUPT_BLOCK - start) * 2048
        expected = self.files["data.bin"]
        got = burner_test.disc_files(self.discs["l"])[0]["/data.bin"][0]
        self.assertEqual([offset], [at for at in range(len(expected)) if got[at] != expected[at]])
        step = self.step("corrupting-burn", 64)
        self.assertIn("The disc was written, but reading it back found it different from the staged files.",
                      step.text())
        self.assertIn(("quarrend: /data.bin: first differing byte at offset %d (block %d of the disc): "
                       "0x%02x on the disc, 0x%02x in the source\n" % (offset, CORRUPT_BLOCK, got[offset],
                                                                      expected[offset])).encode(), step.stderr)
        # Its neighbours on the disc are not named.
        for name in self.files:
            if name != "data.bin":
                self.assertNotIn(os.path.basename(name).encode(), step.stderr, name)

    def test_a_structure_the_drive_stored_changed_is_named_by_verify(self):
        # A path table, a directory and a volume descriptor: blocks libisofs's reader may never look
        # at, found by comparing the whole track with what was sent, and named as what they hold.
        for letter, where, named in STRUCTURE_DRIVES:
            with self.subTest(structure=named):
                step = self.step("corrupt-structure-" + letter, 64)
                block = self.structure_blocks[where]
                self.assertIn(("block %d of the disc differs from what was recorded: %s\n" % (block, named)).encode(),
                              step.stderr)
                self.assertIn("The disc was written, but reading it back found it different from the staged files.",
                              step.text())

    def test_a_burn_in_tao_on_a_drive_without_sao_reads_back_on_the_host(self):
        self.assertIn("Done. Status: 00000000\n", self.step("tao-burn", 0).text())
        self.assert_logged(8, r"session closed")
        # No write off the next writable address but the one the emulation's check sent.
        self.assertEqual(["lun 8: WRITE at 16"], re.findall(r"lun 8: WRITE at -?\d+", self.tgtd_log))
        self.assert_reads_back("k", "TAODISC")


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("skipped: tgtd needs root", file=sys.stderr)
        sys.exit(77)
    unittest.main()
