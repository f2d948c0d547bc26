"""Large files on an image recorder are copied into the image by the kernel, not through the image
generator: the disc read back with an independent reader holds every file byte for byte (sizes on
both sides of the size from which files are copied that way, a sparse file, two names for one
file, a file on another file system), and the system calls show the kernel's copies were made."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check, joliet_tree, source_tree  # noqa: E402

SMALLEST_RUN = 64 * 1024


def build_sources(ws):
    for size in (SMALLEST_RUN - 1, SMALLEST_RUN, SMALLEST_RUN + 1, 5 * 1024 * 1024 + 7):
        ws.write("tree/random%d.bin" % size, os.urandom(size))
    with open(ws.write("tree/sparse.bin"), "wb") as f:
        f.seek(7 * 1024 * 1024)
        f.write(b"middle")
        f.truncate(20 * 1024 * 1024 + 3)
    os.link(ws.path("tree/random%d.bin" % (5 * 1024 * 1024 + 7)), ws.path("tree/second name.bin"))


def main():
    ws = Workspace()
    other = tempfile.mkdtemp(prefix="quarrend-runs-", dir="/dev/shm") if os.path.isdir("/dev/shm") else None
    try:
        build_sources(ws)
        staged = [ws.path("tree")]
        if other:
            with open(os.path.join(other, "elsewhere.bin"), "wb") as f:
                f.write(os.urandom(3 * 1024 * 1024 + 1))
            staged.append(os.path.join(other, "elsewhere.bin"))
        trace = ws.path("trace.txt")
        strace = ["strace", "-f", "-qq", "-o", trace, "-e", "trace=copy_file_range,sendfile"]
        # The leak checker of a sanitized build cannot work under ptrace.
        ws.env["ASAN_OPTIONS"] = ":".join(filter(None, [ws.env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        result = ws.run(*staged, prefix=strace if shutil.which("strace") else ())
        check(result.returncode == 0, "quarrend failed: %d\n%s" % (result.returncode, result.stderr))
        tree, _, _ = joliet_tree(ws.image)
        expected = source_tree(ws.path("tree"), "/tree")
        expected["/tree"] = None
        if other:
            expected.update(source_tree(other, ""))
        wrong = sorted(k for k in set(expected) | set(tree) if tree.get(k, "absent") != expected.get(k, "absent"))
        check(not wrong, "differ on the disc: %s" % wrong)
        # Read back by a second reader too, mounted the way a user would see the disc.
        listing = subprocess.run(["bsdtar", "-tvf", ws.image], capture_output=True, text=True)
        check(listing.returncode == 0 and "sparse.bin" in listing.stdout, listing.stdout + listing.stderr)
        if shutil.which("strace"):
            with open(trace) as f:
                calls = f.read()
            copies = [line for line in calls.splitlines() if "copy_file_range(" in line and "= -1" not in line]
            check(copies, "no file was copied by the kernel:\n" + calls)
            if other:
                check("sendfile(" in calls, "the file on another file system was not copied by the kernel:\n" + calls)
    finally:
        ws.close()
        if other:
            shutil.rmtree(other, ignore_errors=True)


if __name__ == "__main__":
    main()
    print("ok")
