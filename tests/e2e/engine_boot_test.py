"""Bootable discs: syslinux floppies of 2.88 MB, 1.44 MB and 1.2 MB and an isolinux no-emulation loader,
written with -i:, boot in qemu (the marker appears on the serial port)."""
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check, joliet_tree  # noqa: E402
from system_tools import system_tool  # noqa: E402

CONFIG = "SERIAL 0 115200\nPROMPT 0\nDEFAULT %s\n"


def make_floppy(ws, kilobytes, marker):
    floppy = ws.path("floppy%d.img" % kilobytes)
    subprocess.run([system_tool("mkfs.fat"), "-C", "-F", "12", "-n", "BOOTTEST", floppy, str(kilobytes)], check=True,
                   capture_output=True)
    subprocess.run(["syslinux", "--install", floppy], check=True, capture_output=True)
    config = ws.write("syslinux-%d.cfg" % kilobytes, (CONFIG % marker).encode())
    subprocess.run(["mcopy", "-o", "-i", floppy, config, "::syslinux.cfg"], check=True, capture_output=True)
    return floppy


def boots(image, marker):
    log = image + ".serial"
    qemu = subprocess.Popen(["qemu-system-i386", "-accel", "tcg", "-m", "32", "-nodefaults", "-display", "none",
                             "-no-reboot", "-drive", "file=%s,media=cdrom,if=ide,format=raw,readonly=on" % image,
                             "-boot", "order=d", "-serial", "file:" + log, "-monitor", "none"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if os.path.exists(log) and ("Loading " + marker).encode() in open(log, "rb").read():
                return True
            time.sleep(0.2)
        return False
    finally:
        qemu.send_signal(signal.SIGKILL)
        qemu.wait()


def write_bootable(ws, boot_image, *files):
    if os.path.exists(ws.image):
        os.unlink(ws.image)
    result = ws.run("-i:" + boot_image, *files)
    check(result.returncode == 0, "quarrend failed: %d\n%s\n%s" % (result.returncode, result.stdout, result.stderr))
    return joliet_tree(ws.image)


def check_floppy(ws, kilobytes, media_type):
    marker = "FLOPPY%d" % kilobytes
    floppy = make_floppy(ws, kilobytes, marker)
    readme = ws.write("readme.txt", b"bootable\n")
    tree, _, boot = write_bootable(ws, floppy, readme)
    check(boot is not None and boot[0] == 0 and boot[1] == media_type, "boot entry %r" % (boot,))
    check(sorted(tree) == ["/readme.txt"], "boot image or catalog visible: %s" % sorted(tree))
    check(boots(ws.image, marker), "the %d KB floppy disc did not boot" % kilobytes)


def check_no_emulation(ws):
    marker = "NOEMUL"
    ws.write("isolinux/isolinux.cfg", (CONFIG % marker).encode())
    shutil.copy("/usr/lib/syslinux/modules/bios/ldlinux.c32", ws.path("isolinux", "ldlinux.c32"))
    tree, _, boot = write_bootable(ws, "/usr/lib/ISOLINUX/isolinux.bin", ws.path("isolinux"))
    check(boot is not None and boot[1] == 0 and boot[2] == 4, "boot entry %r" % (boot,))
    check(boots(ws.image, marker), "the no-emulation disc did not boot")


def main():
    ws = Workspace()
    try:
        check_floppy(ws, 2880, 3)
        check_floppy(ws, 1440, 2)
        check_floppy(ws, 1200, 1)
        check_no_emulation(ws)
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
