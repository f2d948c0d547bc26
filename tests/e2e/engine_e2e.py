"""Shared helpers of the engine's end-to-end tests: a temporary device map with an image recorder
at x:, running quarrend, and reading images back with pycdlib."""
import contextlib
import hashlib
import io
import os
import subprocess
import tempfile
import time

import pycdlib

QUARREND = os.environ.get("QUARREND", "quarrend")

# A refused image: the low 8 bits of IMAPI_E_INVALIDIMAGE as the exit status, and its message.
INVALIDIMAGE = 0x1E
INVALIDIMAGE_TEXT = ("The staged image is not suitable for a burn. It has been corrupted or cleared and has no "
                     "usable content. ")


class Workspace:
    """A temporary folder with a device map whose x: is the image recorder writing out.iso."""

    def __init__(self):
        self._temp = tempfile.TemporaryDirectory(prefix="quarrend-e2e-")
        self.root = self._temp.name
        self.image = os.path.join(self.root, "out.iso")
        links = os.path.join(self.root, "config", "quarrend", "dosdevices")
        os.makedirs(links)
        os.symlink(self.image, os.path.join(links, "x:"))
        self.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.root, "config"))

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def write(self, relative, data=b""):
        full = self.path(relative)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
        return full

    def run(self, *args, prefix=(), **kwargs):
        """Runs quarrend on x: with the arguments; `prefix` (such as setpriv) goes before it."""
        return subprocess.run([*prefix, QUARREND, "-r:x", *args], env=self.env, cwd=self.root,
                              capture_output=True, text=True, **kwargs)

    def start(self, *args):
        return subprocess.Popen([QUARREND, "-r:x", *args], env=self.env, cwd=self.root,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def record_verified(self, files, told):
        """Stages `files` ({path under t/: bytes}) and records them with -verify: the disc must verify
        as staged and standard error tell each line of `told`. Answers the run."""
        for relative, data in files.items():
            self.write("t/" + relative, data)
        result = self.run("-nologo", "-verify", self.path("t"))
        check(result.returncode == 0 and "the disc holds what was staged" in result.stdout,
              "exit %d\n%s\n%s" % (result.returncode, result.stdout, result.stderr))
        for line in told:
            check(line in result.stderr, "no %r in\n%s" % (line, result.stderr))
        return result

    def bsdtar_files(self, *options):
        """{path: bytes} of every file bsdtar extracts from the image, given `options` (such as
        "--options", "iso9660:!joliet")."""
        out = tempfile.mkdtemp(prefix="bsdtar-", dir=self.root)
        subprocess.run(["bsdtar", *options, "-xf", self.image, "-C", out], check=True)
        files = {}
        for root, _, names in os.walk(out):
            for name in names:
                with open(os.path.join(root, name), "rb") as f:
                    files["/" + os.path.relpath(os.path.join(root, name), out)] = f.read()
        return files

    def close(self):
        self._temp.cleanup()


def writing_image_in(pid, folder):
    """Whether the process has a new image open in the folder: an unnamed file (shown as "#<inode>
    (deleted)") or a hidden temporary one."""
    fds = "/proc/%d/fd" % pid
    try:
        targets = [os.readlink(os.path.join(fds, fd)) for fd in os.listdir(fds)]
    except OSError:
        return False
    return any(os.path.dirname(t) == folder and os.path.basename(t).startswith(("#", ".")) for t in targets)


def wait_until_writing(process, folder, timeout=30):
    """Waits until the running quarrend writes its new image in the folder; False when it never did."""
    deadline = time.monotonic() + timeout
    while process.poll() is None and time.monotonic() < deadline:
        if writing_image_in(process.pid, folder):
            return True
        time.sleep(0.005)
    return False


def sha256(data):
    return hashlib.sha256(data).hexdigest()


@contextlib.contextmanager
def opened_iso(image):
    """The image opened by pycdlib, closed again after the block."""
    iso = pycdlib.PyCdlib()
    iso.open(image)
    try:
        yield iso
    finally:
        iso.close()


def joliet_files(iso):
    """The Joliet path of every file of an opened image, folder by folder."""
    for root, _, files in iso.walk(joliet_path="/"):
        for name in files:
            yield root.rstrip("/") + "/" + name


def joliet_bytes(iso, path):
    """The bytes of the file at a Joliet path of an opened image."""
    out = io.BytesIO()
    iso.get_file_from_iso_fp(out, joliet_path=path)
    return out.getvalue()


def joliet_volume(iso):
    return iso.joliet_vd.volume_identifier.decode("utf-16-be").rstrip(" \x00")


def joliet_tree(image):
    """{joliet path: (size, sha256) for files, None for folders}, the volume id and the boot entry."""
    with opened_iso(image) as iso:
        assert iso.joliet_vd is not None, "no Joliet tree"
        tree = {}
        for root, dirs, _ in iso.walk(joliet_path="/"):
            for name in dirs:
                tree[root.rstrip("/") + "/" + name] = None
        for path in joliet_files(iso):
            data = joliet_bytes(iso, path)
            tree[path] = (len(data), sha256(data))
        boot = None
        if iso.eltorito_boot_catalog is not None:
            entry = iso.eltorito_boot_catalog.initial_entry
            boot = (iso.eltorito_boot_catalog.validation_entry.platform_id, entry.boot_media_type, entry.sector_count)
        return tree, joliet_volume(iso), boot


def source_tree(folder, prefix):
    """The same map for a folder on disk, as it should appear under prefix on the disc."""
    tree = {}
    for root, dirs, files in os.walk(folder):
        relative = os.path.relpath(root, folder)
        base = prefix if relative == "." else prefix + "/" + relative
        for name in dirs:
            tree[base + "/" + name] = None
        for name in files:
            with open(os.path.join(root, name), "rb") as f:
                data = f.read()
            tree[base + "/" + name] = (len(data), sha256(data))
    return tree


def check(condition, message):
    if not condition:
        raise AssertionError(message)
