"""The tgtd that plays a CD-R / CD-RW burner: Debian's own tgt source (`apt-get source tgt`) with
tgt/cd-burner.diff applied, built once per version of the patch into the guest cache.

`apt-get source` needs a deb-src entry; when apt has none, one for the configured archive is added for
as long as the download runs. Run as a program, it prints the built tgtd's path."""

import fcntl
import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import guest_vm  # noqa: E402

PATCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tgt", "cd-burner.diff")
SOURCE_LIST = "/etc/apt/sources.list.d/quarrend-tgt-source.sources"


def _run(command, cwd=None):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            universal_newlines=True)
    if result.returncode != 0:
        raise guest_vm.GuestError("%s failed:\n%s" % (" ".join(command), result.stdout[-3000:]))
    return result.stdout


def _archive():
    """The URI and the first suite of the configured Debian archive (deb822 or one-line form)."""
    try:
        with open("/etc/apt/sources.list.d/debian.sources") as sources:
            text = sources.read()
        uri = re.search(r"^URIs:\s*(\S+)", text, re.M)
        suite = re.search(r"^Suites:\s*(\S+)", text, re.M)
        if uri and suite:
            return uri.group(1), suite.group(1)
    except OSError:
        pass
    with open("/etc/apt/sources.list") as sources:
        found = re.search(r"^deb\s+(?:\[[^]]*\]\s+)?(\S+)\s+(\S+)", sources.read(), re.M)
    if not found:
        raise guest_vm.GuestError("no Debian archive configured for apt")
    return found.groups()


def _fetch_source(folder):
    """Downloads tgt's source package into folder, with a deb-src entry of our own when apt lacks one."""
    added = False
    if subprocess.run(["apt-get", "source", "--print-uris", "tgt"], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        uri, suite = _archive()
        with open(SOURCE_LIST, "w") as entry:
            entry.write("Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n"
                        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n" % (uri, suite))
        added = True
    try:
        if added:
            _run(["apt-get", "update", "-qq"])
        _run(["apt-get", "source", "-qq", "--download-only", "tgt"], cwd=folder)
    finally:
        if added:
            os.unlink(SOURCE_LIST)


def _build(target):
    with tempfile.TemporaryDirectory(dir=os.path.dirname(target)) as work:
        os.chmod(work, 0o777)  # apt fetches as its own unprivileged user when it can
        _fetch_source(work)
        descriptions = glob.glob(os.path.join(work, "tgt_*.dsc"))
        if not descriptions:
            raise guest_vm.GuestError("apt-get source left no tgt_*.dsc")
        _run(["dpkg-source", "-x", "--no-check", descriptions[0], "src"], cwd=work)
        source = os.path.join(work, "src")
        with open(PATCH) as patch:
            result = subprocess.run(["patch", "-p1", "-s", "--no-backup-if-mismatch"], cwd=source, stdin=patch,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
        if result.returncode != 0:
            raise guest_vm.GuestError("tgt/cd-burner.diff does not apply:\n" + result.stdout)
        _run(["make", "-C", "usr", "-j2", "tgtd"], cwd=source)
        partial = target + ".partial"
        shutil.rmtree(partial, ignore_errors=True)
        os.makedirs(partial)
        shutil.copy(os.path.join(source, "usr", "tgtd"), os.path.join(partial, "tgtd"))
        os.rename(partial, target)


def cd_tgtd():
    """The path of the patched tgtd, built when the cache holds none for this patch."""
    root = guest_vm.cache_root()
    os.makedirs(root, exist_ok=True)
    with open(PATCH, "rb") as patch:
        digest = hashlib.sha256(patch.read()).hexdigest()[:16]
    folder = os.path.join(root, "tgtd-cd-" + digest)
    program = os.path.join(folder, "tgtd")
    with open(os.path.join(root, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(program):
            _build(folder)
            for older in glob.glob(os.path.join(root, "tgtd-cd-*")):  # earlier versions of the patch
                if older != folder:
                    shutil.rmtree(older, ignore_errors=True)
    return program


if __name__ == "__main__":
    print(cd_tgtd())
