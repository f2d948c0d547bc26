"""Helpers for Pellow's end-to-end tests: a temporary device map, FAT floppy images made with
dosfstools and mtools, running the binary, and the output Pellow must print, computed here from
first principles."""

import os
import shutil
import subprocess
import tempfile

from system_tools import system_tool

PELLOW = os.environ.get("PELLOW", "pellow")
CHUNK = 65536
FLOPPY_BYTES = 1474560
# What Windows reports for a 1.44 MB FAT12 floppy: 2847 clusters of 512 bytes.
FLOPPY_VOLUME_BYTES = 1457664

HELP = (b"Floppy disk image grabber\n\n"
        b"Usage:\n\tPellow <floppy drive letter> <target image file>\n\n"
        b"Example:\n\tPellow a: bootflpW98.img\n\n")


class Workspace:
    """A temporary folder holding the test's files and a device map (XDG_CONFIG_HOME)."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="pellow-e2e-")
        os.chmod(self.path, 0o755)
        self.config = os.path.join(self.path, "config")
        self.links = os.path.join(self.config, "quarrend", "dosdevices")
        os.makedirs(self.links)
        for folder in (self.config, os.path.dirname(self.links), self.links):
            os.chmod(folder, 0o755)

    def close(self):
        shutil.rmtree(self.path, ignore_errors=True)

    def file(self, name):
        return os.path.join(self.path, name)

    def map(self, letter, target):
        link = os.path.join(self.links, letter + ":")
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(target, link)

    def run(self, *arguments, prefix=()):
        environment = dict(os.environ, XDG_CONFIG_HOME=self.config)
        result = subprocess.run(list(prefix) + [PELLOW] + list(arguments), env=environment,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.path, timeout=300)
        self.stderr = result.stderr  # the platform's lines, for the tests that look at them
        return result.stdout, result.returncode

    def make_floppy(self, name, kib=1440, fat="12", content=b"hello from the floppy\n"):
        """A FAT floppy image with one file on it."""
        image = self.file(name)
        subprocess.run([system_tool("mkfs.fat"), "-C", "-F", fat, image, str(kib)], check=True,
                       stdout=subprocess.DEVNULL)
        source = self.file(name + ".txt")
        with open(source, "wb") as out:
            out.write(content)
        subprocess.run(["mcopy", "-i", image, source, "::HELLO.TXT"], check=True)
        return image


def end_fuse_server(mountpoint, server):
    """Unmounts the FUSE file system at `mountpoint` (with whichever tool this machine has) and waits
    for `server`, the child process that served it, to end; killed when it does not."""
    for unmount in (["fusermount3", "-u"], ["fusermount", "-u"], ["umount"]):
        try:
            if subprocess.run(unmount + [mountpoint], stderr=subprocess.DEVNULL).returncode == 0:
                break
        except FileNotFoundError:
            continue
    try:
        server.wait(timeout=15)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def progress_output(device_bytes, volume_bytes):
    """Pellow's whole output for a copy of device_bytes against a volume size of volume_bytes."""
    out = b"Reading disk: "
    previous = b""
    copied = 0
    while copied < device_bytes:
        copied += min(CHUNK, device_bytes - copied)
        percent = copied * 100 // volume_bytes if volume_bytes else 0
        text = b"%d%% done" % percent
        out += b"\b" * len(previous) + text
        previous = text
    return out


def completed_output(device_bytes, volume_bytes):
    return progress_output(device_bytes, volume_bytes) + b"\nCompleted\n\n"


def fat_volume_bytes(image):
    """The data area in whole clusters, from the FAT12/16 boot sector fields that mtools' minfo
    reports."""
    info = subprocess.run(["minfo", "-i", image, "::"], check=True, stdout=subprocess.PIPE,
                          universal_newlines=True).stdout
    fields = {}
    for line in info.splitlines():
        if ":" in line:
            key, _, value = line.partition(":")
            fields[key.strip()] = value.strip()
    sector = int(fields["sector size"].split()[0])
    cluster = int(fields["cluster size"].split()[0])
    reserved = int(fields["reserved (boot) sectors"])
    fats = int(fields["fats"])
    root_entries = int(fields["max available root directory slots"])
    total = int(fields.get("small size", "0 sectors").split()[0]) or int(fields["big size"].split()[0])
    per_fat = int(fields["sectors per fat"])  # FAT12 and FAT16
    root_sectors = (root_entries * 32 + sector - 1) // sector
    data = total - reserved - fats * per_fat - root_sectors
    return data // cluster * cluster * sector
