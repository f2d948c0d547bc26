"""Running the Windows programs under Wine, headless, in a prefix of their own under the build folder.

No display (DISPLAY empty, so Wine uses no graphics driver), no debug channels, and the .NET and web
runtimes that Wine would offer to install switched off, so that nothing waits for a dialog."""

import os
import shutil
import subprocess
import time

WINE = os.environ.get("WINE", "wine")
WINESERVER = os.environ.get("WINESERVER", "wineserver")
PREFIX = os.environ["WINEPREFIX"]
READY_MARK = os.path.join(PREFIX, "smoke-tests-ready")
# The floppy drive a: of the prefix: the device link "a::" leads to FLOPPY_IMAGE, the volume link "a:"
# to FLOPPY_VOLUME, and the registry gives the drive's type. Wine's mount manager reads all three when
# the prefix starts, so they are made once, with the prefix; a test writes the image it wants there.
FLOPPY_DIR = PREFIX + "-floppy"
FLOPPY_IMAGE = os.path.join(FLOPPY_DIR, "floppy.img")
FLOPPY_VOLUME = os.path.join(FLOPPY_DIR, "volume")


def environment():
    return dict(os.environ, WINEPREFIX=PREFIX, WINEDEBUG="-all", DISPLAY="", WAYLAND_DISPLAY="",
                WINEDLLOVERRIDES="mscoree,mshtml=")


def wine(*arguments, cwd=None, timeout=120):
    """Runs a program under Wine; answers (standard output, standard error, exit status)."""
    result = subprocess.run([WINE] + list(arguments), env=environment(), cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return result.stdout, result.stderr, result.returncode


def settle():
    """Waits until the prefix's server and services have ended, so that the next step finds the
    registry and the device links as written."""
    subprocess.run([WINESERVER, "-w"], env=environment(), timeout=120)


def create():
    """Makes the prefix afresh; answers the seconds it took."""
    start = time.monotonic()
    if os.path.exists(PREFIX):
        subprocess.run([WINESERVER, "-k"], env=environment(), stderr=subprocess.DEVNULL, timeout=60)
        shutil.rmtree(PREFIX)
    # wineboot can hang on a broken setup: bounded, then retried once from nothing.
    for attempt in range(2):
        try:
            subprocess.run([WINE, "wineboot", "--init"], env=environment(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=240, check=True)
            settle()
            break
        except (subprocess.TimeoutExpired, subprocess.CalledProcessError):
            subprocess.run([WINESERVER, "-k"], env=environment(), stderr=subprocess.DEVNULL, timeout=60)
            shutil.rmtree(PREFIX, ignore_errors=True)
            if attempt == 1:
                raise
    add_floppy_drive()
    with open(READY_MARK, "w") as mark:
        mark.write("ready\n")
    return time.monotonic() - start


def add_floppy_drive():
    shutil.rmtree(FLOPPY_DIR, ignore_errors=True)
    os.makedirs(FLOPPY_VOLUME)
    open(FLOPPY_IMAGE, "wb").close()
    devices = os.path.join(PREFIX, "dosdevices")
    os.symlink(FLOPPY_IMAGE, os.path.join(devices, "a::"))
    os.symlink(FLOPPY_VOLUME, os.path.join(devices, "a:"))
    _, _, status = wine("reg", "add", "HKLM\\Software\\Wine\\Drives", "/v", "a:", "/t", "REG_SZ", "/d", "floppy",
                        "/f")
    if status != 0:
        raise RuntimeError("the registry did not take the floppy drive's type")
    settle()


def require():
    if not os.path.exists(READY_MARK):
        raise RuntimeError("no Wine prefix at %s: the test wine.prefix makes it" % PREFIX)


def start_server():
    """Keeps the prefix's server (and its services) running between the programs a test runs, which
    then start in a fraction of a second instead of seconds each."""
    require()
    subprocess.run([WINESERVER, "-p"], env=environment(), timeout=60, check=True)
    # The first program started in the prefix starts its services, which live on with the server and
    # keep the output they inherited: they get none, so that a later program's output ends with it.
    subprocess.run([WINE, "cmd", "/c", "exit"], env=environment(), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)


def stop_server():
    subprocess.run([WINESERVER, "-k"], env=environment(), stderr=subprocess.DEVNULL, timeout=60)
    settle()


def windows_path(unix_path):
    """The path as a Windows program sees it through Wine's drive Z:, which maps "/"."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def crlf(text):
    """Text as Windows prints it in text mode: every line feed leaves as carriage return and line feed."""
    return text.replace(b"\n", b"\r\n")
