"""On XFS and Btrfs, an image recorder lays every file of 64 KiB or more out on an even 2 KiB block of
the image (a 4 KiB boundary), whatever the sizes of the files before it, for a file with two names
and beside a boot image; its kernel copy of a large file then becomes shared extents of the source
(fiemap marks the image's blocks shared). The fillers that keep files in place are seen by no
reader, and every file reads back byte for byte (pycdlib, bsdtar). Each file system is made on a
loop device, which needs root, the loop driver and its mkfs tool; the test is skipped, saying why,
where none can be had."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check, joliet_files, joliet_tree, opened_iso, source_tree  # noqa: E402

BLOCK = 4096
ALIGNED = 64 * 1024
# Not a whole number of blocks, so that the file's last bytes share a block with the image's zeros.
LARGE_BYTES = 48 * 1024 * 1024 + 123
# Odd and even block counts one after another, and sizes on both sides of the threshold.
SIZES = [ALIGNED - 1, ALIGNED, ALIGNED + 1, 3 * 2048 + 5, 100 * 1024 + 3, 5 * 1024 * 1024 + 7, 2048 * 41, 0]
FILE_SYSTEMS = [("xfs", ["mkfs.xfs", "-q", "-f"], 320), ("btrfs", ["mkfs.btrfs", "-q", "-f"], 320)]


def shared_blocks(path):
    """Blocks of the file that fiemap reports as shared with another file."""
    out = subprocess.run(["filefrag", "-v", "-b%d" % BLOCK, path], capture_output=True, text=True, check=True).stdout
    total = 0
    for line in out.splitlines():
        fields = line.split(":")
        if "shared" in line and fields[0].strip().isdigit():
            total += int(fields[3].strip())  # the extent's length in blocks
    return total


def extents(image):
    """{Joliet path: (first block, size)} of every file on the disc."""
    with opened_iso(image) as iso:
        return {path: (record.extent_location(), record.get_data_length())
                for path, record in ((path, iso.get_record(joliet_path=path)) for path in joliet_files(iso))}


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


def run_on(point, boot):
    ws = Workspace()
    tree = os.path.join(point, "tree")
    try:
        os.makedirs(tree)
        for number, size in enumerate(SIZES):
            with open(os.path.join(tree, "f%d.bin" % number), "wb") as f:
                f.write(os.urandom(size))
        os.link(os.path.join(tree, "f5.bin"), os.path.join(tree, "again.bin"))
        source = os.path.join(tree, "large.bin")
        with open(source, "wb") as f:
            f.write(os.urandom(LARGE_BYTES))
        image = os.path.join(point, "out.iso")
        link = os.path.join(ws.root, "config", "quarrend", "dosdevices", "x:")
        os.remove(link)
        os.symlink(image, link)
        args = [tree]
        if boot:
            args.insert(0, "-i:" + ws.write("floppy.img", os.urandom(1474560)))
        result = ws.run(*args)
        check(result.returncode == 0, "quarrend failed: %d\n%s" % (result.returncode, result.stderr))

        odd = {path: place for path, place in extents(image).items() if place[1] >= ALIGNED and place[0] % 2}
        check(not odd, "large files begin on odd blocks (boot image: %s): %s" % (boot, odd))
        shared = shared_blocks(image)
        # All of the large file's whole blocks, less the one its end shares with the image's zeros.
        check(shared >= LARGE_BYTES // BLOCK - 1, "only %d blocks of the image are shared" % shared)

        disc, _, _ = joliet_tree(image)
        expected = source_tree(tree, "/tree")
        expected["/tree"] = None
        check(disc == expected, "the disc differs from the files:\n%s\n%s" % (sorted(disc), sorted(expected)))
        listing = subprocess.run(["bsdtar", "-tf", image], capture_output=True, text=True)
        check(listing.returncode == 0 and "filler" not in listing.stdout and "again.bin" in listing.stdout,
              listing.stdout + listing.stderr)
        read = subprocess.run(["bsdtar", "-xOf", image, "tree/large.bin"], capture_output=True)
        check(read.returncode == 0, read.stderr.decode(errors="replace"))
        with open(source, "rb") as f:
            check(read.stdout == f.read(), "the file read back by bsdtar differs from the source")
    finally:
        ws.close()
        shutil.rmtree(tree, ignore_errors=True)
        if os.path.exists(os.path.join(point, "out.iso")):
            os.remove(os.path.join(point, "out.iso"))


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
                for boot in (False, True):
                    run_on(point, boot)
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
