"""-verify on the image recorder: a good disc is read back and compared, with its line, its
percentage (-v) and a closing line; the disc an independent reader sees is the one verified. A
verification that finds differences, and one cancelled, are tested in the engine's unit tests,
which can change what reaches the disc."""
import os
import sys

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check, joliet_tree, source_tree  # noqa: E402


def floppy_image():
    """A 1.44 MB floppy image whose boot sector says 18 sectors per track."""
    data = bytearray(os.urandom(1474560))
    data[24:26] = (18).to_bytes(2, "little")
    return bytes(data)


def good_disc(ws):
    data = ws.path("data")
    ws.write("data/Ünïcödé 文件/small.txt", b"small\n")
    ws.write("data/a;b.txt", b"stored as a_b.txt in Joliet\n")  # a name Joliet changes
    ws.write("data/empty", b"")
    os.makedirs(ws.path("data/empty folder"))
    ws.write("data/deep/er/large.bin", os.urandom(3 << 20))  # large: copied by the kernel
    boot = ws.write("boot.img", floppy_image())
    result = ws.run("-nologo", "-v", "-verify", "-l:Verified", "-i:" + boot, data)
    check(result.returncode == 0, "exit %d\n%s\n%s" % (result.returncode, result.stdout, result.stderr))
    out = result.stdout
    check("Closing disc. Estimated time: 1 sec\nVerifying disk...\n" in out, out)
    check("Verifying: 100% done\n" in out, out)
    files, folders = 4, 5  # data and the four folders beneath it
    size = 6 + 28 + (3 << 20)
    closing = ("Verified %d files (%d bytes) in %d folders, the volume label and the boot image: the disc holds "
               "what was staged\nDone. Status: 00000000\n...done\n") % (files, size, folders)
    check(out.endswith(closing), out)
    check(result.stderr == "quarrend: /data/a;b.txt: stored on the disc as /data/a_b.txt\n", result.stderr)
    tree, volume, boot_entry = joliet_tree(ws.image)
    wanted = source_tree(data, "/data")
    wanted["/data/a_b.txt"] = wanted.pop("/data/a;b.txt")
    wanted["/data"] = None
    check(tree == wanted, "the disc holds another tree:\n%s\n%s" % (sorted(tree), sorted(wanted)))
    check(volume == "Verified", volume)
    check(boot_entry is not None and boot_entry[1] == 2, boot_entry)


def quiet_without_verbose(ws):
    """Without -v: the line and the closing line, no percentage."""
    erase = ws.run("-nologo", "-e")
    check(erase.returncode == 0, erase.stdout)
    source = ws.write("one.txt", b"one\n")
    result = ws.run("-nologo", "-verify", "-l:One", source)
    check(result.returncode == 0, "exit %d\n%s\n%s" % (result.returncode, result.stdout, result.stderr))
    check(result.stdout.endswith(
        "Recording disk...\nClosing disc. Estimated time: 1 sec\nVerifying disk...\n"
        "Verified 1 file (4 bytes) in 0 folders and the volume label: the disc holds what was staged\n"
        "Done. Status: 00000000\n...done\n"), result.stdout)
    check("%" not in result.stdout, result.stdout)
    check(result.stderr == "", result.stderr)


def main():
    ws = Workspace()
    try:
        good_disc(ws)
        quiet_without_verbose(ws)
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
