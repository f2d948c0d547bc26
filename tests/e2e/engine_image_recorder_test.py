"""The image recorder as quarrend uses it: the report on blank and written discs, a written disc
refusing a second image until erased, full erase, too much data, Ctrl-C, a full file system, bad boot
images and a name too long for Joliet. Every failure leaves the image as it was."""
import glob
import os
import re
import signal
import subprocess
import sys

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check, joliet_tree, sha256, wait_until_writing  # noqa: E402

DISCFULL, USERABORT, FILEACCESS, BADJOLIETNAME, INVALIDIMAGE = 0x1C, 0x0D, 0x18, 0x1D, 0x1E


def read(path):
    with open(path, "rb") as f:
        return f.read()


def expect_failure(result, status, message):
    check(result.returncode == status, "exit %d, wanted %d\n%s\n%s" % (result.returncode, status, result.stdout,
                                                                       result.stderr))
    check(result.stdout.endswith(message), "output does not end with %r:\n%s" % (message, result.stdout))


def expect_only_reason(result, pattern):
    """Our reason for a stopped recording is the only line on standard error: libisofs's own words
    about the write it was told to give up ("Image write cancelled") would read as a second failure."""
    lines = result.stderr.splitlines()
    check(len(lines) == 1 and re.fullmatch("quarrend: " + pattern, lines[0]), "standard error:\n%s" % result.stderr)


def no_temporary_images(ws):
    return not glob.glob(os.path.join(os.path.dirname(ws.image), ".out.iso.*"))


def report_and_rewrite(ws):
    blank = ws.run("-info")
    check(blank.returncode == 0, blank.stdout)
    check("Media Type: CD-ROM Writable Rewritable Blank \n" in blank.stdout, blank.stdout)
    check("Total disk size: 720000 KB\nAvailable disk space: 720000 KB\n" in blank.stdout, blank.stdout)
    first = ws.write("first.txt", b"first image\n")
    check(ws.run(first).returncode == 0, "first write failed")
    written = ws.run("-info")
    check("Media Type: CD-ROM Writable Rewritable Non-blank \n" in written.stdout, written.stdout)
    check("Total disk size: 720000 KB\nAvailable disk space: 0 KB\n" in written.stdout, written.stdout)
    before = read(ws.image)
    second = ws.write("second.txt", b"second image\n")
    refused = ws.run(second)
    expect_failure(refused, DISCFULL, "The disc cannot hold any more data. ")
    expect_only_reason(refused, re.escape(ws.image + ": the disc already holds data; erase it before writing"))
    check(read(ws.image) == before, "a refused write changed the image")
    check(ws.run("-e", second).returncode == 0, "erase and write failed")
    tree, _, _ = joliet_tree(ws.image)
    check(sorted(tree) == ["/second.txt"], "after erase and write: %s" % sorted(tree))
    full = ws.run("-f")
    check(full.returncode == 0 and "...done\n" in full.stdout, full.stdout)
    check(os.path.getsize(ws.image) == 0, "full erase left data")


def too_much_data(ws):
    big = ws.path("big.bin")
    with open(big, "wb") as f:
        f.truncate(360001 * 2048)
    result = ws.run(big)
    expect_failure(result, DISCFULL, "The disc cannot hold any more data. ")
    expect_only_reason(result, re.escape(ws.image) + r": the image needs 3600\d\d blocks, the disc holds 360000")
    check(os.path.getsize(ws.image) == 0 and no_temporary_images(ws), "a refused write left data")
    os.unlink(big)


def ctrl_c(ws):
    big = ws.path("large.bin")
    with open(big, "wb") as f:
        f.truncate(700 * 1024 * 1024)
    process = ws.start(big)
    check(wait_until_writing(process, ws.root), "the burn never started")
    process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=30)
    check(process.returncode == USERABORT, "exit %d after Ctrl-C\n%s\n%s" % (process.returncode, out, err))
    check("Ctrl-C detected" in out and out.endswith("The user canceled the operation. "), out)
    check(os.path.getsize(ws.image) == 0 and no_temporary_images(ws), "a cancelled write left data")
    os.unlink(big)


def full_file_system(ws):
    if os.geteuid() != 0:
        print("skipped the full file system: needs root to mount a tmpfs")
        return
    small = ws.path("small")
    os.makedirs(small)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", small], check=True)
    try:
        links = ws.path("config", "quarrend", "dosdevices")
        os.symlink(os.path.join(small, "out.iso"), os.path.join(links, "y:"))
        data = ws.write("two-megabytes.bin", os.urandom(2 * 1024 * 1024))
        result = subprocess.run([os.environ["QUARREND"], "-r:y", data], env=ws.env, capture_output=True, text=True)
        expect_failure(result, FILEACCESS, "An error occurred while writing the image file. ")
        check("No space left on device" in result.stderr, result.stderr)
        check(os.listdir(small) == [], "partial image left: %s" % os.listdir(small))
    finally:
        subprocess.run(["umount", small], check=True)


def refused_before_writing(ws):
    note = ws.write("note.txt", b"note\n")
    for boot in ["-i:" + ws.path("no-such-floppy.img"), "-i:"]:
        expect_failure(ws.run(boot, note), INVALIDIMAGE,
                       "The staged image is not suitable for a burn. It has been corrupted or cleared and has no "
                       "usable content. ")
    long_name = ws.write("n" * 100 + ".txt", b"too long\n")
    result = ws.run(long_name)
    expect_failure(result, BADJOLIETNAME, "The application tried to add a badly named element to a disc. ")
    check("n" * 100 + ".txt" in result.stderr, result.stderr)
    check(os.path.getsize(ws.image) == 0 and no_temporary_images(ws), "a refused run wrote data")


def main():
    ws = Workspace()
    try:
        report_and_rewrite(ws)
        too_much_data(ws)
        ctrl_c(ws)
        full_file_system(ws)
        refused_before_writing(ws)
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
