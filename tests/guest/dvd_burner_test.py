"""quarrend on DVD-R, DVD-RW, DVD+RW, BD-R and BD-RE burners behind a real kernel, three drives a boot.

tgtd plays each medium as MMC describes it (tgt/cd-burner.diff, usr/mmc_cd.inc): its profile and
features, disc and track information, RESERVE TRACK for disc-at-once, BLANK on DVD-RW, FORMAT UNIT and
READ FORMAT CAPACITIES on DVD+RW and BD-RE (NOT READY with progress while it formats), a media-change
report after a burn, blank or format. An empty backing file is a blank (or unformatted) disc; a written
one a closed disc (sequential media) or a formatted disc holding that image (overwritable media).

On each medium the guest reports the disc, burns the staged tree (with -verify where it says so),
reads the burned disc back through its own kernel (isofs), and tries what the medium refuses or
allows next: a second burn on a written DVD-R or BD-R; -e and -f on DVD-RW, DVD+RW and BD-RE. The
host then reads each disc with pycdlib and isoinfo and the emulation's log says what the drive was
asked to do.

Every run of quarrend scans all drives (some twenty commands each, slow under TCG), so a boot holds
three drives: the DVD-R and sequential DVD-RW, the overwritable DVDs, the BD media. Each class is a
boot of its own; `dvd_burner_test.py CLASS` runs one (ctest runs them side by side)."""

import hashlib
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import burner_test  # noqa: E402
import guest_vm  # noqa: E402
import tgt_build  # noqa: E402

QUARREND = os.environ.get("QUARREND", "quarrend")
# The engine's unit tests: their drive scan test runs on a machine with drives here.
ENGINE_TESTS = os.environ.get("ENGINE_TESTS")
# Capacities in KB (blocks of 2 KiB): a single-layer DVD; a single-layer BD unformatted, and formatted
# with the default spare areas.
DVD_KB = 2295104 * 2
BD_KB = 12219392 * 2
BD_FORMATTED_KB = 11826176 * 2

KERNEL_READ = r"""
# What the guest kernel reads of the disc in a drive: every file's checksum and size, through isofs.
kernel_read() {
  mkdir -p /mnt && mount -t iso9660 -o ro $1 /mnt || return 1
  (cd /mnt && find . -type f | sort | while read f; do echo "$(sha256sum < "$f" | cut -c1-64) $(stat -c %s "$f") $f"; done)
  umount /mnt
}
"""


class MediaGuestTest(burner_test.BurnedDiscChecks, guest_vm.GuestTestCase):
    """One boot with DRIVES, (letter, tgt --params, "blank" or "written"), running STEPS."""

    DRIVES = []
    STEPS = ""
    RUNS_ENGINE_TESTS = False

    @classmethod
    def setUpClass(cls):
        if not cls.DRIVES:
            raise unittest.SkipTest("the base class boots nothing")
        work = tempfile.mkdtemp(prefix="quarrend-media-guest-")
        cls.addClassCleanup(shutil.rmtree, work, ignore_errors=True)
        system = guest_vm.GuestSystem()
        tgtd = tgt_build.cd_tgtd()
        trees = burner_test.BurnTrees(work, b"what the disc held before\n")
        cls.staging, cls.files, cls.written = trees.staging, trees.files, trees.written
        cls.discs = trees.discs(work, cls.DRIVES)

        initramfs = guest_vm.Initramfs(system, work)
        initramfs.add_program(QUARREND, "quarrend")
        if ENGINE_TESTS and cls.RUNS_ENGINE_TESTS:
            initramfs.add_program(ENGINE_TESTS, "engine_tests")
        initramfs.add_iconv()
        trees.add_to(initramfs)
        initramfs.load_modules(*burner_test.DRIVE_MODULES, "isofs")
        initramfs.wait_for(*["/dev/sr%d" % index for index in range(len(cls.DRIVES))])
        image = initramfs.pack(KERNEL_READ + cls.STEPS)

        cls.guest, cls.tgtd_log = burner_test.boot_with_drives(system, image, work, cls.DRIVES, cls.discs, tgtd,
                                                               timeout=600)
        print("%s: %s" % (cls.__name__, cls.guest.timings()), file=sys.stderr)

    def lun(self, letter):
        return [drive[0] for drive in self.DRIVES].index(letter) + 1

    def assert_logged(self, letter, pattern):
        self.assertRegex(self.tgtd_log, r"lun %d: %s" % (self.lun(letter), pattern))

    def assert_not_logged(self, letter, pattern):
        self.assertNotRegex(self.tgtd_log, r"lun %d: %s" % (self.lun(letter), pattern))

    def assert_kernel_reads_the_tree(self, step):
        """The guest kernel's listing: each staged file with its checksum and size."""
        expected = ["%s %d ./%s" % (hashlib.sha256(data).hexdigest(), len(data), name)
                    for name, data in sorted(self.files.items())]
        self.assertEqual(expected, self.step(step, 0).text().splitlines())

    def assert_report(self, step, words, total_kb, free_kb, speed=None):
        out = self.step(step, 0).text()
        self.assertIn("Media Type: CD-ROM %s \n" % words, out)
        self.assertIn("Total disk size: %d KB\nAvailable disk space: %d KB\n" % (total_kb, free_kb), out)
        if speed:
            self.assertIn("Max recording speed for this media: %dX\n" % speed, out)

    def assert_burned(self, step, verified=False):
        out = self.step(step, 0)
        self.assertIn("Done. Status: 00000000\n", out.text())
        if verified:
            self.assertIn("the volume label: the disc holds what was staged\n", out.text())
        return out

    def assert_backing_files_stay_small(self):
        # Blocks of zeros are holes: no disc here takes more room than the images burned on it.
        for letter in self.discs:
            with self.subTest(disc=letter):
                self.assertLess(os.stat(self.discs[letter]).st_blocks * 512, 8 * 1024 * 1024)


class DvdMinusGuestTest(MediaGuestTest):
    """DVD-R: disc-at-once, read back, then refused. DVD-RW, sequential: a quick erase (a minimal blank,
    incremental writing only) and a burn; a full erase (disc-at-once possible again) and a burn."""

    DRIVES = [
        ("d", "medium=dvd-r", "blank"),
        ("e", "medium=dvd-rw,blank_quick_ms=3000", "written"),
        ("f", "medium=dvd-rw,blank_full_ms=3000", "written"),
    ]
    RUNS_ENGINE_TESTS = True
    STEPS = r"""
[ -x /bin/engine_tests ] && step scan-test engine_tests --gtest_filter=BurnScan.*
step dvdr-info-blank quarrend -info -r:d
step dvdr-burn quarrend -v -verify -r:d -l:DVDRDISC /staging/*
step dvdr-kernel-read kernel_read /dev/sr0
step dvdr-info-written quarrend -info -r:d
step dvdr-burn-again quarrend -v -r:d -l:OTHERDISC /second/*
step dvdr-erase quarrend -e -r:d
step dvdrw-info-written quarrend -info -r:e
step dvdrw-quick-burn quarrend -v -e -r:e -l:QUICKRW /staging/*
step dvdrw-quick-kernel-read kernel_read /dev/sr1
step dvdrw-full-erase quarrend -f -r:f
step dvdrw-info-erased quarrend -info -r:f
step dvdrw-full-burn quarrend -v -verify -r:f -l:FULLRW /staging/*
"""

    def test_dvd_r_blank_burned_in_disc_at_once_verified_and_read_by_the_kernel(self):
        self.assert_report("dvdr-info-blank", "Writable Blank", DVD_KB, DVD_KB, speed=16)
        step = self.assert_burned("dvdr-burn", verified=True)
        self.assertNotIn(b"writing in TAO mode", step.stderr)
        self.assert_logged("d", r"RESERVE TRACK of \d+ blocks")
        self.assert_logged("d", r"session closed")
        self.assert_reads_back("d", "DVDRDISC")
        self.assert_kernel_reads_the_tree("dvdr-kernel-read")

    def test_dvd_r_written_is_full_and_refuses_a_burn_and_an_erase_unchanged(self):
        before = self.disc("d")
        out = self.step("dvdr-info-written", 0).text()
        self.assertIn("Media Type: CD-ROM Non-writable Non-blank \n", out)
        self.assertIn("Available disk space: 0 KB\n", out)
        self.assertIn("The disc cannot hold any more data. ", self.step("dvdr-burn-again", 28).text())
        self.assertIn("The media is not a type that can be used. ", self.step("dvdr-erase", 16).text())
        self.assertEqual(before, self.disc("d"))
        self.assert_reads_back("d", "DVDRDISC")

    def test_dvd_rw_quick_erase_is_a_minimal_blank_and_the_burn_falls_back_to_incremental(self):
        self.assert_report("dvdrw-info-written", "Writable Rewritable Non-blank", 0, 0, speed=6)
        step = self.assert_burned("dvdrw-quick-burn")
        self.assertIn("Erasing disk...\n...done\n", step.text())
        self.assert_logged("e", r"BLANK type 1 done")
        # A minimally blanked DVD-RW takes no disc-at-once: the drive refuses it, the write falls back.
        self.assert_logged("e", r"RESERVE TRACK refused")
        self.assertIn(b"the drive refused to write in SAO mode; writing in TAO mode", step.stderr)
        self.assert_reads_back("e", "QUICKRW")
        self.assert_kernel_reads_the_tree("dvdrw-quick-kernel-read")

    def test_dvd_rw_full_erase_leaves_a_blank_disc_that_takes_disc_at_once(self):
        self.step("dvdrw-full-erase", 0)
        self.assert_logged("f", r"BLANK type 0 done")
        self.assert_report("dvdrw-info-erased", "Writable Rewritable Blank", DVD_KB, DVD_KB)
        step = self.assert_burned("dvdrw-full-burn", verified=True)
        self.assertNotIn(b"writing in TAO mode", step.stderr)
        self.assert_logged("f", r"RESERVE TRACK of \d+ blocks")
        self.assert_reads_back("f", "FULLRW")

    def test_the_backing_files_stay_small(self):
        self.assert_backing_files_stay_small()

    @unittest.skipUnless(ENGINE_TESTS, "ENGINE_TESTS names no engine test program")
    def test_the_drive_scan_test_holds_on_a_machine_with_three_drives(self):
        out = self.step("scan-test", 0).text()
        self.assertIn("[  PASSED  ] 2 tests.", out)
        self.assertNotIn("SKIPPED", out)


class DvdOverwriteGuestTest(MediaGuestTest):
    """DVD-RW in restricted overwrite, and DVD+RW: a volume on them makes them non-blank until erased;
    an unformatted DVD+RW is formatted on first use."""

    DRIVES = [
        ("d", "medium=dvd-rw,formatted=1", "written"),
        ("e", "medium=dvd+rw,format_ms=3000", "blank"),
        ("f", "medium=dvd+rw,formatted=1,format_ms=3000", "written"),
    ]
    STEPS = r"""
step dvdrwro-info-written quarrend -info -r:d
step dvdrwro-burn-refused quarrend -v -r:d -l:REFUSED /second/*
step dvdrwro-erase-burn quarrend -v -e -r:d -l:ROWRITTEN /staging/*
step dvdplusrw-info-unformatted quarrend -info -r:e
step dvdplusrw-first-burn quarrend -v -verify -r:e -l:PLUSRW /staging/*
step dvdplusrw-kernel-read kernel_read /dev/sr1
step dvdplusrw-info-burned quarrend -info -r:e
step dvdplusrw-info-written quarrend -info -r:f
step dvdplusrw-burn-refused quarrend -v -r:f -l:REFUSED /second/*
step dvdplusrw-erase-burn quarrend -v -e -r:f -l:PLUSRW2 /staging/*
step dvdplusrw-kernel-read-2 kernel_read /dev/sr2
step dvdplusrw-full-erase quarrend -f -r:f
step dvdplusrw-info-erased quarrend -info -r:f
"""

    def test_dvd_rw_in_restricted_overwrite_holding_a_volume_is_non_blank_until_erased(self):
        self.assert_report("dvdrwro-info-written", "Writable Rewritable Non-blank", DVD_KB, 0)
        self.assertIn("The disc cannot hold any more data. ", self.step("dvdrwro-burn-refused", 28).text())
        self.assert_burned("dvdrwro-erase-burn")
        # The quick erase is a minimal blank: back to sequential recording.
        self.assert_logged("d", r"BLANK type 1 done")
        self.assert_reads_back("d", "ROWRITTEN")

    def test_an_unformatted_dvd_plus_rw_is_formatted_on_first_use_with_progress(self):
        self.assert_report("dvdplusrw-info-unformatted", "Writable Rewritable Blank", DVD_KB, DVD_KB, speed=8)
        step = self.assert_burned("dvdplusrw-first-burn", verified=True)
        self.assertIn(b"the disc is unformatted; formatting it first", step.stderr)
        self.assertRegex(step.stderr.decode(), r"formatting: \d+%")
        self.assertIn(b": formatted\n", step.stderr)
        self.assert_logged("e", r"FORMAT UNIT type 26h done")
        self.assert_reads_back("e", "PLUSRW")
        self.assert_kernel_reads_the_tree("dvdplusrw-kernel-read")
        self.assert_report("dvdplusrw-info-burned", "Writable Rewritable Non-blank", DVD_KB, 0)

    def test_a_written_dvd_plus_rw_is_refused_until_erased_and_a_full_erase_formats_it(self):
        self.assert_report("dvdplusrw-info-written", "Writable Rewritable Non-blank", DVD_KB, 0)
        self.assertIn("The disc cannot hold any more data. ", self.step("dvdplusrw-burn-refused", 28).text())
        self.assertIn("Erasing disk...\n...done\n", self.assert_burned("dvdplusrw-erase-burn").text())
        self.assert_kernel_reads_the_tree("dvdplusrw-kernel-read-2")
        self.step("dvdplusrw-full-erase", 0)
        self.assert_logged("f", r"FORMAT UNIT type 26h done")
        self.assert_report("dvdplusrw-info-erased", "Writable Rewritable Blank", DVD_KB, DVD_KB)
        self.assertEqual(b"\0" * 65536, self.disc("f")[:65536])

    def test_the_backing_files_stay_small(self):
        self.assert_backing_files_stay_small()


class BdGuestTest(MediaGuestTest):
    """BD-R: disc-at-once through RESERVE TRACK, finalized, read back, refused. BD-RE: formatted on
    first use with its default spare areas; a written one erased quick, burned and formatted anew."""

    DRIVES = [
        ("d", "medium=bd-r", "blank"),
        ("e", "medium=bd-re,format_ms=3000", "blank"),
        ("f", "medium=bd-re,formatted=1,format_ms=3000", "written"),
    ]
    STEPS = r"""
step bdr-info-blank quarrend -info -r:d
step bdr-burn quarrend -v -verify -r:d -l:BDRDISC /staging/*
step bdr-kernel-read kernel_read /dev/sr0
step bdr-info-written quarrend -info -r:d
step bdr-burn-again quarrend -v -r:d -l:OTHERDISC /second/*
step bdre-info-unformatted quarrend -info -r:e
step bdre-first-burn quarrend -v -verify -r:e -l:BDREDISC /staging/*
step bdre-kernel-read kernel_read /dev/sr1
step bdre-info-written quarrend -info -r:f
step bdre-erase quarrend -e -r:f
step bdre-info-erased quarrend -info -r:f
step bdre-burn quarrend -v -r:f -l:BDRE2 /staging/*
step bdre-full-erase quarrend -f -r:f
step bdre-info-full-erased quarrend -info -r:f
"""

    def test_bd_r_blank_burned_verified_finalized_and_read_by_the_kernel(self):
        self.assert_report("bdr-info-blank", "Writable Blank", BD_KB, BD_KB, speed=12)
        step = self.assert_burned("bdr-burn", verified=True)
        self.assertNotIn(b"writing in TAO mode", step.stderr)
        self.assert_logged("d", r"RESERVE TRACK of \d+ blocks")
        self.assert_logged("d", r"session closed")
        self.assert_reads_back("d", "BDRDISC")
        self.assert_kernel_reads_the_tree("bdr-kernel-read")

    def test_bd_r_written_refuses_a_second_burn_unchanged(self):
        before = self.disc("d")
        self.assert_report("bdr-info-written", "Non-writable Non-blank", 0, 0)
        self.assertIn("The disc cannot hold any more data. ", self.step("bdr-burn-again", 28).text())
        self.assertEqual(before, self.disc("d"))

    def test_an_unformatted_bd_re_is_formatted_with_spares_on_first_use(self):
        self.assert_report("bdre-info-unformatted", "Writable Rewritable Blank", BD_FORMATTED_KB, BD_FORMATTED_KB,
                           speed=2)
        step = self.assert_burned("bdre-first-burn", verified=True)
        self.assertIn(b"the disc is unformatted; formatting it first", step.stderr)
        self.assert_logged("e", r"FORMAT UNIT type 30h done, 11826176 blocks")
        self.assert_reads_back("e", "BDREDISC")
        self.assert_kernel_reads_the_tree("bdre-kernel-read")

    def test_a_written_bd_re_is_erased_quick_burned_and_formatted_again_by_a_full_erase(self):
        self.assert_report("bdre-info-written", "Writable Rewritable Non-blank", BD_FORMATTED_KB, 0)
        self.step("bdre-erase", 0)
        self.assert_report("bdre-info-erased", "Writable Rewritable Blank", BD_FORMATTED_KB, BD_FORMATTED_KB)
        self.assert_burned("bdre-burn")
        self.step("bdre-full-erase", 0)
        self.assert_logged("f", r"FORMAT UNIT type 30h done")
        self.assert_report("bdre-info-full-erased", "Writable Rewritable Blank", BD_FORMATTED_KB, BD_FORMATTED_KB)

    def test_the_backing_files_stay_small(self):
        self.assert_backing_files_stay_small()



if __name__ == "__main__":
    if os.geteuid() != 0:
        print("skipped: tgtd needs root", file=sys.stderr)
        sys.exit(77)
    unittest.main()
