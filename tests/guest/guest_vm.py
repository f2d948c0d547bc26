"""A small Linux guest for end-to-end tests on real device drivers: Debian's own kernel and
busybox-static, fetched with `apt-get download` into a cache kept between runs, booted in qemu
(TCG, no KVM needed) from an initramfs that holds our programs with their libraries.

The guest runs a busybox shell script of steps; each step's exit status, standard output and
standard error come back over the serial console base64-encoded between markers, so the bytes
arrive exactly as the program wrote them, whatever the console does to line ends."""

import base64
import fcntl
import glob
import lzma
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import time
import unittest

# Every module either guest loads, in load order (dependencies first). Debian's kernel builds them
# as modules and ships them uncompressed.
MODULES = ["virtio_ring", "virtio", "virtio_pci_modern_dev", "virtio_pci_legacy_dev", "virtio_pci",
           "scsi_common", "scsi_mod", "virtio_scsi", "cdrom", "sr_mod", "sg", "floppy", "isofs",
           "usb-common", "usbcore", "xhci-hcd", "xhci-pci", "usb-storage", "crct10dif_common",
           "crct10dif_generic", "crc-t10dif", "crc64", "crc64_rocksoft_generic", "crc64-rocksoft", "t10-pi",
           "sd_mod"]

# iconv's converters: libisofs writes Joliet names through iconv.
GCONV_FILES = ["gconv-modules", "gconv-modules.cache", "UTF-16.so", "UTF-32.so", "UNICODE.so"]


class GuestError(Exception):
    pass


def cache_root():
    if os.geteuid() == 0:
        return "/var/cache/quarrend-guest"
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "quarrend-guest")


def _output(*command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          universal_newlines=True).stdout


def _packages():
    """(package, version) of the kernel that Debian's linux-image-amd64 stands for, and of
    busybox-static, as apt's lists name them now (one apt-cache call: each costs seconds)."""
    listing = _output("apt-cache", "show", "--no-all-versions", "linux-image-amd64", "busybox-static")
    fields = {}
    for record in listing.split("\n\n"):
        found = dict(re.findall(r"^(Package|Version|Depends): (.*)$", record, re.M))
        if "Package" in found:
            fields[found["Package"]] = found
    kernel = re.match(r"(linux-image-\d\S*) \(= (\S+)\)", fields.get("linux-image-amd64", {}).get("Depends", ""))
    if not kernel or "busybox-static" not in fields:
        raise GuestError("apt knows no linux-image-amd64 kernel or no busybox-static")
    return kernel.groups(), ("busybox-static", fields["busybox-static"]["Version"])


def _download(package, folder):
    subprocess.run(["apt-get", "download", "-q", package], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    found = glob.glob(os.path.join(folder, package + "_*.deb"))
    if not found:
        raise GuestError("apt-get download left no package file for " + package)
    return found[0]


def _extract(deb, choose):
    """Runs through a Debian package's file system tree; choose(member name) gives the file to
    write a member to, or None to pass it by."""
    with subprocess.Popen(["dpkg-deb", "--fsys-tarfile", deb], stdout=subprocess.PIPE) as feed:
        with tarfile.open(fileobj=feed.stdout, mode="r|") as tree:
            for member in tree:
                target = choose(member.name) if member.isfile() else None
                if target:
                    with open(target, "wb") as out:
                        shutil.copyfileobj(tree.extractfile(member), out)
    if feed.returncode != 0:
        raise GuestError("dpkg-deb could not read " + deb)


def _unpack_kernel(deb, target):
    """vmlinux (booted uncompressed: unpacking the XZ kernel costs about 20 s under TCG) and the
    modules we load."""
    wanted = {name + ".ko" for name in MODULES}
    os.makedirs(os.path.join(target, "modules"))
    compressed = os.path.join(target, "vmlinuz")

    def choose(name):
        if name.startswith("./boot/vmlinuz-"):
            return compressed
        base = os.path.basename(name)
        if "/kernel/" in name and base in wanted:
            wanted.discard(base)
            return os.path.join(target, "modules", base)
        return None
    _extract(deb, choose)
    if wanted or not os.path.exists(compressed):
        raise GuestError("the kernel package lacks " + (" ".join(sorted(wanted)) or "vmlinuz"))
    with open(compressed, "rb") as image:
        data = image.read()
    start = data.find(b"\xfd7zXZ\x00")
    if start < 0:
        raise GuestError("the kernel image holds no XZ payload")
    with open(os.path.join(target, "vmlinux"), "wb") as out:
        out.write(lzma.LZMADecompressor(lzma.FORMAT_XZ).decompress(data[start:]))
    os.unlink(compressed)


def _unpack_busybox(deb, target):
    program = os.path.join(target, "busybox")
    _extract(deb, lambda name: program if name == "./bin/busybox" else None)
    if not os.path.exists(program):
        raise GuestError("busybox-static holds no ./bin/busybox")
    os.chmod(program, 0o755)


def _cached(root, family, package, version, unpack, needed):
    """The folder holding package's unpacked parts, fetched once per version (and again when a
    part that is needed now is missing)."""
    folder = os.path.join(root, package + "_" + version.replace(":", "%3a"))
    if all(os.path.exists(os.path.join(folder, part)) for part in needed + [".complete"]):
        return folder
    shutil.rmtree(folder, ignore_errors=True)
    with tempfile.TemporaryDirectory(dir=root) as download:
        os.chmod(download, 0o777)  # apt fetches as its own unprivileged user when it can
        deb = _download(package, download)
        partial = folder + ".partial"
        shutil.rmtree(partial, ignore_errors=True)
        os.makedirs(partial)
        unpack(deb, partial)
        open(os.path.join(partial, ".complete"), "w").close()
        os.rename(partial, folder)
    for older in glob.glob(os.path.join(root, family + "*")):  # versions apt no longer offers
        if older != folder:
            shutil.rmtree(older, ignore_errors=True)
    return folder


class GuestSystem:
    """The kernel image, its modules and busybox, from the cache (fetched when missing)."""

    def __init__(self):
        root = cache_root()
        os.makedirs(root, exist_ok=True)
        with open(os.path.join(root, ".lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)  # guests of parallel tests fetch once
            kernel, busybox = _packages()
            self.kernel_dir = _cached(root, "linux-image-", *kernel, _unpack_kernel,
                                      ["vmlinux"] + ["modules/%s.ko" % name for name in MODULES])
            self.busybox_dir = _cached(root, "busybox-static_", *busybox, _unpack_busybox, ["busybox"])
        self.kernel = os.path.join(self.kernel_dir, "vmlinux")
        self.busybox = os.path.join(self.busybox_dir, "busybox")


INIT = r"""#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin HOME=/tmp
mount -t proc proc /proc; mount -t sysfs sys /sys; mount -t devtmpfs dev /dev; mount -t tmpfs tmp /tmp
for m in $(cat /etc/modules); do insmod /modules/$m.ko || echo "@@insmod-failed $m"; done
for d in $(cat /etc/devices); do
  i=0; while [ ! -b $d ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done
  [ -b $d ] || echo "@@missing $d"
done
echo "@@ready $(cut -d' ' -f1 /proc/uptime)"
. /etc/steps.sh
echo "@@finished $(cut -d' ' -f1 /proc/uptime)"
sync; poweroff -f
"""

# `step NAME COMMAND...` runs one command (a program or a shell function) and reports it, with the
# seconds it took.
STEP_PRELUDE = r"""step() {
  name=$1; shift
  started=$(cut -d' ' -f1 /proc/uptime)
  "$@" >/tmp/step.out 2>/tmp/step.err </dev/null; rc=$?
  took=$(echo "$(cut -d' ' -f1 /proc/uptime) $started" | awk '{printf "%.1f", $1-$2}')
  echo "@@step $name $rc $took"; echo "@@stdout"; base64 /tmp/step.out; echo "@@stderr"; base64 /tmp/step.err
  echo "@@end"
}
"""


class Step:
    def __init__(self, name, status, seconds=0.0):
        self.name = name
        self.status = status
        self.seconds = seconds
        self.stdout = b""
        self.stderr = b""

    def text(self):
        return self.stdout.decode("utf-8", "replace")

    def __repr__(self):
        return "step %s: status %d\n--- stdout\n%s\n--- stderr\n%s" % (
            self.name, self.status, self.stdout.decode("utf-8", "replace"), self.stderr.decode("utf-8", "replace"))


class GuestRun:
    """What came back from one boot: the steps by name, the console log, and timings."""

    def __init__(self, log, seconds):
        self.log = log
        self.seconds = seconds
        self.steps = {}
        self.ready = None
        self.finished = None
        self._parse(log)

    def _parse(self, log):
        current, part, chunks = None, None, []
        for raw in log.splitlines():
            line = raw.strip("\r")
            match = re.match(r"@@(\S+) ?(.*)", line)
            if match:
                word, rest = match.groups()
                if current and part in ("stdout", "stderr"):
                    setattr(current, part, base64.b64decode("".join(chunks)))
                chunks = []
                if word == "step":
                    name, status, seconds = (rest.split() + ["0"])[:3]
                    current, part = Step(name, int(status), float(seconds)), None
                    self.steps[name] = current
                elif word in ("stdout", "stderr"):
                    part = word
                elif word == "end":
                    current, part = None, None
                elif word == "ready":
                    self.ready = float(rest)
                elif word == "finished":
                    self.finished = float(rest)
            elif current and part and re.fullmatch(r"[A-Za-z0-9+/=]+", line):
                chunks.append(line)  # kernel messages in between are not base64

    def timings(self):
        slowest = sorted(self.steps.values(), key=lambda step: -step.seconds)[:5]
        return "guest: ready after %.1f s, steps done after %.1f s, qemu ran %.1f s; slowest steps: %s" % (
            self.ready, self.finished, self.seconds,
            ", ".join("%s %.1f s" % (step.name, step.seconds) for step in slowest))

    def step(self, name):
        if name not in self.steps:
            raise GuestError("the guest never reported step %s; console:\n%s" % (name, self.log[-4000:]))
        return self.steps[name]


class GuestTestCase(unittest.TestCase):
    """A test class whose setUpClass boots one guest into cls.guest; each test reads a step of it."""

    guest = None

    def step(self, name, status):
        step = self.guest.step(name)
        self.assertEqual(status, step.status, step)
        return step


def _libraries(binary):
    listing = _output("ldd", binary)
    return [match.group(1) for match in re.finditer(r"=> (/\S+)", listing)]


class Initramfs:
    """The guest's root file system, assembled in a folder and packed as an uncompressed cpio."""

    def __init__(self, system, work):
        self.root = os.path.join(work, "root")
        self.work = work
        for folder in ("bin", "proc", "sys", "dev", "tmp", "etc", "modules", "lib", "lib64"):
            os.makedirs(os.path.join(self.root, folder))
        os.makedirs(os.path.join(self.root, "usr"))
        os.symlink("../lib", os.path.join(self.root, "usr", "lib"))  # ldd may say /lib or /usr/lib
        shutil.copy(system.busybox, os.path.join(self.root, "bin", "busybox"))
        self.system = system
        self.modules = []
        self.devices = []

    def _copy_in(self, path):
        target = self.root + path
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.realpath(path), target)

    def add_program(self, binary, name):
        """A dynamically linked program on the guest's PATH, with the libraries it needs."""
        shutil.copy(binary, os.path.join(self.root, "bin", name))
        for library in _libraries(binary):
            self._copy_in(library)
        self._copy_in("/lib64/ld-linux-x86-64.so.2")

    def add_iconv(self):
        found = glob.glob("/usr/lib/*/gconv/gconv-modules")
        if not found:
            raise GuestError("no gconv-modules on this system")
        folder = os.path.dirname(found[0])
        for name in GCONV_FILES:
            if os.path.exists(os.path.join(folder, name)):
                self._copy_in(os.path.join(folder, name))
        configs = os.path.join(folder, "gconv-modules.d")
        if os.path.isdir(configs):
            shutil.copytree(configs, self.root + configs)

    def add_tree(self, source, guest_path):
        """A folder copied with its modification times (the kernel keeps them when unpacking)."""
        shutil.copytree(source, self.root + guest_path, symlinks=True)

    def load_modules(self, *names):
        for name in names:
            shutil.copy(os.path.join(self.system.kernel_dir, "modules", name + ".ko"),
                        os.path.join(self.root, "modules"))
            self.modules.append(name)

    def wait_for(self, *devices):
        self.devices.extend(devices)

    def pack(self, steps):
        def write(relative, text, mode=0o644):
            with open(os.path.join(self.root, relative), "w") as out:
                out.write(text)
            os.chmod(os.path.join(self.root, relative), mode)
        write("init", INIT, 0o755)
        write("etc/modules", "\n".join(self.modules) + "\n")
        write("etc/devices", "\n".join(self.devices) + "\n")
        write("etc/steps.sh", STEP_PRELUDE + steps)
        image = os.path.join(self.work, "initramfs.cpio")
        names = subprocess.run(["find", "."], cwd=self.root, check=True, stdout=subprocess.PIPE).stdout
        # -n: the list is complete; without it bsdtar would store every file under a folder twice.
        subprocess.run(["bsdtar", "--format", "newc", "-n", "-cf", image, "-T", "-"], cwd=self.root,
                       input=names, check=True)
        return image


def boot(system, initramfs, devices, timeout, memory=768, log_path=None):
    """Boots the guest with the given qemu device arguments and returns its GuestRun. The guest
    powers itself off after its steps; a guest that overruns `timeout` seconds is stopped."""
    command = ["qemu-system-x86_64", "-accel", "tcg", "-smp", "1", "-m", str(memory), "-nodefaults",
               "-display", "none", "-no-reboot", "-kernel", system.kernel, "-initrd", initramfs,
               "-append", "console=ttyS0 quiet loglevel=1 panic=-1", "-serial", "stdio",
               "-monitor", "none"] + devices
    started = time.monotonic()
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          stdin=subprocess.DEVNULL) as qemu:
        try:
            output, _ = qemu.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            qemu.kill()
            output, _ = qemu.communicate()
            output += b"\n@@timeout\n"
    log = output.decode("utf-8", "replace")
    if log_path:
        with open(log_path, "w") as out:
            out.write(log)
    run = GuestRun(log, time.monotonic() - started)
    if run.finished is None:
        raise GuestError("the guest did not finish its steps in %d s; console:\n%s" % (timeout, log[-4000:]))
    return run
