"""quarrend.exe under Wine: the banner and usage as Windows prints them, the command line, and a run
where the system offers no disc-mastering service (Wine has none): the service preparation, then the
failure rule's message and exit status when the disc master class cannot be created."""

import os
import re
import shutil
import tempfile
import unittest

import wine_prefix
from wine_prefix import crlf, wine, windows_path

QUARREND = os.environ["QUARREND_EXE"]
SOURCE_DIR = os.environ["SOURCE_DIR"]
# CoCreateInstance of the disc master where no class is registered: REGDB_E_CLASSNOTREG.
CLASS_NOT_REGISTERED = b"Error occured: 80040154"
CLASS_NOT_REGISTERED_STATUS = 0x80040154 - (1 << 32)


def c_string_literals(name, path):
    """The text of the C++ string constant `name` in a header: its adjacent literals joined."""
    with open(path, encoding="utf-8") as header:
        text = header.read()
    body = re.search(r"\b%s\s*=\s*(.*?);" % name, text, re.S).group(1)
    joined = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', body))
    return joined.encode("utf-8").decode("unicode_escape").encode("latin-1")


def banner():
    """The banner's three lines, with the build's version (first, second and fourth number)."""
    first = c_string_literals("kBannerFirstLine", os.path.join(SOURCE_DIR, "tests/frontend/expected_texts.h"))
    major, minor, _, build = (int(n) for n in os.environ["QUARREND_VERSION"].split("."))
    return first + b"Version %d.%02d.%02d\n\n" % (major, minor, build)


USAGE = c_string_literals("kUsageText", os.path.join(SOURCE_DIR, "tests/frontend/expected_texts.h"))


class QuarrendUnderWineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine_prefix.start_server()

    @classmethod
    def tearDownClass(cls):
        wine_prefix.stop_server()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quarrend-wine-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def run_quarrend(self, *arguments):
        out, _, status = wine(QUARREND, *arguments, cwd=self.folder)
        return out, status

    def test_banner_and_usage_byte_for_byte(self):
        expected = crlf(banner() + USAGE)
        self.assertTrue(expected.startswith(b"Command-line CD Recording utility for Windows XP and Windows "
                                            b"Server 2003 \r\nVersion 1.00.130\r\n\r\nUsage:\tQuarrend"))
        for arguments in ([], ["-h"], ["/?"], ["-help", "-nologo", "file.txt"]):
            self.assertEqual(self.run_quarrend(*arguments), (expected, 0), arguments)

    def test_command_line_paths_as_windows_composes_them(self):
        for name in ("a1.txt", "b.txt"):
            open(os.path.join(self.folder, name), "w").close()
        os.mkdir(os.path.join(self.folder, "sub"))
        here = windows_path(self.folder).encode()
        out, status = self.run_quarrend(
            "b.txt", "-v", "-V", "-recorder:e", "-nologo", "a1.txt", "a*.txt", "s?b", "zz*.q",
            "sub\\..\\b.txt", "sub\\", "sub/", "C:\\", "C:\\one\\..\\two\\.\\three", "--", "-e")
        # Each echo is "%s\r\n" in text mode; the banner is off; the run then fails to create the
        # disc master.
        # A folder typed with a separator after it names the folder; a root keeps its separator.
        echoed = [here + b"\\a1.txt", here + b"\\a1.txt", here + b"\\sub", here + b"\\zz*.q", here + b"\\b.txt",
                  here + b"\\sub", here + b"\\sub", b"C:\\", b"C:\\two\\three", here + b"\\-e"]
        self.assertEqual(out, b"".join(path + b"\r\r\n" for path in echoed) + CLASS_NOT_REGISTERED)
        self.assertEqual(status, CLASS_NOT_REGISTERED_STATUS & 0xFF)

    def test_without_a_disc_mastering_service(self):
        # Nothing answers for the service: the preparation says nothing, and creating the disc master
        # ends the run with its HRESULT, the message without a line end.
        for arguments in (["file.txt"], ["-info"], ["-f"]):
            out, status = self.run_quarrend(*arguments)
            self.assertEqual(out, crlf(banner()) + CLASS_NOT_REGISTERED, arguments)
        out, status = self.run_quarrend("-nologo", "-v", "file.txt")
        self.assertEqual(out, windows_path(self.folder).encode() + b"\\file.txt\r\r\n" + CLASS_NOT_REGISTERED)

    def test_exit_status_holds_the_whole_hresult(self):
        # Wine hands a Linux parent the low 8 bits; cmd.exe shows the process's whole exit code.
        out, _, _ = wine("cmd", "/v:on", "/c", "%s -nologo file.txt & echo  !ERRORLEVEL!"
                         % windows_path(QUARREND), cwd=self.folder)
        self.assertEqual(out, CLASS_NOT_REGISTERED + b" %d\r\n" % CLASS_NOT_REGISTERED_STATUS)

    def test_service_restarted_before_the_disc_master_is_created(self):
        # A service registered as IMAPISERVICE, played by Wine's own device-notification service
        # program: stopped and started through the service control manager on every run.
        stand_in = "C:\\windows\\system32\\plugplay.exe"
        out, _, status = wine("sc", "create", "IMAPISERVICE", "binPath=", stand_in, "type=", "own", "start=", "demand")
        self.assertEqual(status, 0, out)
        try:
            out, status = self.run_quarrend("-nologo", "-v")
            pattern = rb"\APreparing IMAPI: \.*\r\n" + re.escape(CLASS_NOT_REGISTERED) + rb"\Z"
            self.assertRegex(out, pattern)
            # Now running: asked to stop first, then started again. Without -v a lone empty line.
            out, status = self.run_quarrend("-nologo", "file.txt")
            self.assertEqual(out, b"\r\n" + CLASS_NOT_REGISTERED)
        finally:
            wine("sc", "stop", "IMAPISERVICE")
            wine("sc", "delete", "IMAPISERVICE")


if __name__ == "__main__":
    unittest.main(verbosity=2)
