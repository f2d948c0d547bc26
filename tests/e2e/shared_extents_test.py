"""On XFS and Btrfs, an image recorder's copy of a large file becomes shared extents of the source
(fiemap marks the image's blocks shared) and the disc still holds the file byte for byte, read back
by bsdtar. Each file system is made on a loop device, which needs root, the loop driver and its mkfs
tool; the test is skipped, saying why, where none can be had."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check  # noqa: E402

BLOCK = 4096
# Not a whole number of blocks, so that the file's last bytes share a block with the image's zeros.
FILE_BYTES = 48 * 1024 * 1024 + 123
FILE_SYSTEMS = [("xfs", ["mkfs.xfs", "-q", "-f"], 320), ("btrfs", ["mkfs.btrfs", "-q", "-f"], 320)]


def shared_blocks(path):
    """Blocks of the file that fiemap reports as shared with another file."""
    out = subprocess.run(["filefrag", "-v", "-b%d" % BLOCK, path], capture_output=True, text=True, check=True).stdout
    total = 0
    for line in out.splitlines():
        fields = line.replace(":", " ").split()
        if "shared" in line and fields and fields[0].isdigit():
            total += int(line.split(":")[3].strip())  # the extent's length in blocks
    return total


def mounted(kind, mkfs, megabytes, folder):
    """Makes and mounts a file system of `kind` on a loop file in `folder`; the mount point, or why not."""
    if shutil.which(mkfs[0]) is None:
        return None, "%s is not installed" % mkfs[0]
    backing = os.path.join(folder, kind + ".img")
    with open(backing, "wb") as f:
        f.truncate(megabytes * 1024 * 1024)
    made = subprocess.run(mkfs + [backing], capture_output=True, text=True)
    if made.returncode != 0:
        return None, "%s failed: %s" % (mkfs[0], made.stderr.strip())
    point = os.path.join(folder, kind)
    os.mkdir(point)
    mount = subprocess.run(["mount", "-o", "loop", backing, point], capture_output=True, text=True)
    if mount.returncode != 0:
        return None, "cannot mount a loop device: %s" % mount.stderr.strip()
    return point, None


def run_on(point):
    ws = Workspace()
    try:
        source = os.path.join(point, "tree", "large.bin")
        os.makedirs(os.path.dirname(source))
        with open(source, "wb") as f:
            f.write(os.urandom(FILE_BYTES))
        with open(os.path.join(point, "tree", "small.txt"), "wb") as f:
            f.write(b"small" * 100)
        image = os.path.join(point, "out.iso")
        link = os.path.join(ws.root, "config", "quarrend", "dosdevices", "x:")
        os.remove(link)
        os.symlink(image, link)
        result = ws.run(os.path.join(point, "tree"))
        check(result.returncode == 0, "quarrend failed: %d\n%s" % (result.returncode, result.stderr))
        shared = shared_blocks(image)
        # All of the file's whole blocks, less the one its end shares with the image's zeros.
        check(shared >= FILE_BYTES // BLOCK - 1, "only %d blocks of the image are shared" % shared)
        read = subprocess.run(["bsdtar", "-xOf", image, "tree/large.bin"], capture_output=True)
        check(read.returncode == 0, read.stderr.decode(errors="replace"))
        with open(source, "rb") as f:
            check(read.stdout == f.read(), "the file read back from the disc differs from the source")
    finally:
        ws.close()


def main():
    if os.geteuid() != 0:
        print("skipped: loop devices need root")
        sys.exit(77)
    if shutil.which("filefrag") is None:
        print("skipped: filefrag (e2fsprogs) is not installed")
        sys.exit(77)
    ran = []
    reasons = []
    folder = tempfile.mkdtemp(prefix="quarrend-extents-")
    try:
        for kind, mkfs, megabytes in FILE_SYSTEMS:
            point, reason = mounted(kind, mkfs, megabytes, folder)
            if reason:
                reasons.append("%s: %s" % (kind, reason))
                continue
            try:
                run_on(point)
                ran.append(kind)
            finally:
                subprocess.run(["umount", point], capture_output=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for reason in reasons:
        print("not tried on " + reason)
    if not ran:
        print("skipped: no file system with shared extents could be made")
        sys.exit(77)
    print("shared extents on " + ", ".join(ran))


if __name__ == "__main__":
    main()
    print("ok")
