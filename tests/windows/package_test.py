"""The Windows programs as they ship: each .exe imports only DLLs that every Windows system has (the
C++ run time is linked in), and `cpack -G ZIP` packs both programs with the README and the licence."""

import os
import re
import subprocess
import unittest
import zipfile

BUILD_DIR = os.environ["BUILD_DIR"]
OBJDUMP = os.environ["OBJDUMP"]
PROGRAMS = {"quarrend.exe": os.environ["QUARREND_EXE"], "pellow.exe": os.environ["PELLOW_EXE"]}
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "advapi32.dll", "ole32.dll", "oleaut32.dll", "shell32.dll",
               "shlwapi.dll", "version.dll", "msvcrt.dll"}


class WindowsPackageTest(unittest.TestCase):
    def test_programs_need_no_dll_beside_the_systems_own(self):
        for name, path in PROGRAMS.items():
            headers = subprocess.run([OBJDUMP, "-p", path], check=True, stdout=subprocess.PIPE).stdout.decode()
            imported = {dll.lower() for dll in re.findall(r"DLL Name: (\S+)", headers)}
            self.assertIn("kernel32.dll", imported, name)
            self.assertLessEqual(imported, SYSTEM_DLLS, name)

    def test_zip_holds_both_programs_the_readme_and_the_licence(self):
        subprocess.run(["cpack", "-G", "ZIP"], cwd=BUILD_DIR, check=True, stdout=subprocess.DEVNULL)
        archives = [name for name in os.listdir(BUILD_DIR) if re.fullmatch(r"quarrend-[\d.]+-win64\.zip", name)]
        self.assertEqual(len(archives), 1, archives)
        with zipfile.ZipFile(os.path.join(BUILD_DIR, archives[0])) as archive:
            self.assertEqual(sorted(archive.namelist()), ["COPYING", "README.md", "pellow.exe", "quarrend.exe"])
            for name in PROGRAMS:
                self.assertEqual(archive.read(name)[:2], b"MZ", name)


if __name__ == "__main__":
    unittest.main(verbosity=2)
