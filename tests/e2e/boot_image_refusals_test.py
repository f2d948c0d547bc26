"""Every boot image quarrend refuses, on the real binary: the run ends before anything is staged or
written, with the disc-mastering code for an unusable image, and one line on standard error names
the path and the reason. A FIFO is refused at once, not waited on. The largest no-emulation image
the engine takes is accepted, one byte more is not."""
import os
import subprocess
import sys

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import INVALIDIMAGE, INVALIDIMAGE_TEXT, Workspace, check, joliet_tree  # noqa: E402

MIB = 1024 * 1024
TOO_LARGE = "the boot image is larger than the disc-mastering engine accepts (%d bytes to hand over)"


def sized(ws, name, size, sectors_per_track=0):
    """A sparse image of `size` bytes whose boot sector holds that sectors-per-track word."""
    path = ws.path(name)
    with open(path, "wb") as f:
        f.truncate(size)
        if size >= 26:
            f.seek(24)
            f.write(bytes([sectors_per_track & 0xFF, sectors_per_track >> 8]))
    return path


def floppy_mismatch(name, sectors, floppy_bytes, size):
    return ("its boot sector describes a %s floppy (%d sectors per track), whose image has %d bytes, but this one "
            "has %d" % (name, sectors, floppy_bytes, size))


def cases(ws):
    os.makedirs(ws.path("folder"))
    os.mkfifo(ws.path("fifo"))
    return [
        (ws.path("none.img"), "cannot open the boot image: The system cannot find the file specified."),
        ("", "no file was named after -i:"),
        (ws.path("folder"), "the boot image is a folder, not a file"),
        (ws.path("fifo"), "the boot image is not a file (a FIFO, a socket or a character device cannot be one)"),
        (sized(ws, "empty.img", 0), "the boot image is empty"),
        (sized(ws, "short144.img", 1474560 - 512, 18), floppy_mismatch("1.44 MB", 18, 1474560, 1474048)),
        (sized(ws, "long12.img", 1228800 + 2048, 15), floppy_mismatch("1.2 MB", 15, 1228800, 1230848)),
        (sized(ws, "half288.img", 1474560, 36), floppy_mismatch("2.88 MB", 36, 2949120, 1474560)),
        (sized(ws, "over-limit.bin", 16 * MIB + 1), TOO_LARGE % (4 * (16 * MIB + 1))),
        (sized(ws, "twenty.bin", 20 * MIB), TOO_LARGE % (80 * MIB)),
        (sized(ws, "large.bin", 150 * MIB), TOO_LARGE % (600 * MIB)),
        (sized(ws, "huge.bin", 1100 * MIB), TOO_LARGE % (4400 * MIB)),
    ]


def expect_refusal(result, path, reason, image):
    named = path or "boot image"
    description = "%s: exit %d\n%s\n%s" % (named, result.returncode, result.stdout, result.stderr)
    check(result.returncode == INVALIDIMAGE and result.stdout.endswith(INVALIDIMAGE_TEXT), description)
    check("Adding" not in result.stdout, description)
    check(result.stderr == "quarrend: %s: %s\n" % (named, reason), description)
    check(not os.path.exists(image), "%s: the disc was written" % named)


def refusals(ws):
    note = ws.write("note.txt", b"note\n")
    for path, reason in cases(ws):
        expect_refusal(ws.run("-nologo", "-i:" + path, note, timeout=60), path, reason, ws.image)


def unreadable(ws):
    """As a user who may not read the image (root reads everything)."""
    if os.geteuid() != 0:
        print("skipped the unreadable image: needs root to drop privileges")
        return
    os.chmod(ws.root, 0o755)
    shared = ws.path("shared")
    links = os.path.join(shared, "config", "quarrend", "dosdevices")
    os.makedirs(links)
    os.chmod(shared, 0o777)
    image = os.path.join(shared, "out.iso")
    os.symlink(image, os.path.join(links, "y:"))
    secret = sized(ws, "secret.img", 1474560, 18)
    os.chmod(secret, 0o600)
    note = ws.write("shared/note.txt", b"note\n")
    nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    result = subprocess.run(nobody + [os.environ.get("QUARREND", "quarrend"), "-r:y", "-nologo", "-i:" + secret, note],
                            env=dict(ws.env, XDG_CONFIG_HOME=os.path.join(shared, "config")), cwd=shared,
                            capture_output=True, text=True, timeout=60)
    expect_refusal(result, secret, "cannot open the boot image: Access is denied.", image)


def largest_accepted(ws):
    loader = sized(ws, "largest.bin", 16 * MIB)
    note = ws.write("note.txt", b"note\n")
    result = ws.run("-nologo", "-i:" + loader, note, timeout=120)
    check(result.returncode == 0, "exit %d\n%s\n%s" % (result.returncode, result.stdout, result.stderr))
    _, _, boot = joliet_tree(ws.image)
    check(boot is not None and boot[1] == 0, "boot entry %r" % (boot,))
    os.unlink(ws.image)


def main():
    ws = Workspace()
    try:
        refusals(ws)
        unreadable(ws)
        largest_accepted(ws)
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
