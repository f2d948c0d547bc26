"""The image recorder under hostile and concurrent use, through the real binary: links planted at the
image path (in a sticky shared folder, by another user) and the user's own links are refused in every
operation; a FIFO there never blocks; a second run is refused while one writes; SIGKILL, SIGTERM and
SIGHUP during a burn leave only the old image, on file systems with and without unnamed files and
with small files read ahead, and so do SIGTERM, SIGINT and SIGHUP during its verification; an image
another process holds is refused with the busy drive's message, "-info" too; a read-only file system
is no writable disc, and its erase says why it failed; a write the image's file system fails during
the kernel's copy of a file names the image."""
import errno
import fcntl
import os
import signal
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(os.path.abspath(__file__))))
from engine_e2e import QUARREND, Workspace, check, joliet_tree, wait_until_writing  # noqa: E402

NOTACCESSIBLE, STILL_IN_USE, USERABORT, FILEACCESS = 0x12, 0x26, 0x0D, 0x18
NOT_ACCESSIBLE_TEXT = "The device cannot be used or is already in use. "
IN_USE_TEXT = "Another application is already using this device, so IMAPI cannot access the device. "
AS_NOBODY = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")
AS_OTHER = ("setpriv", "--reuid=65533", "--regid=65533", "--clear-groups")


def map_letter(ws, letter, target):
    link = ws.path("config", "quarrend", "dosdevices", letter + ":")
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(target, link)


def run(ws, letter, *args, prefix=()):
    return subprocess.run(list(prefix) + [QUARREND, "-r:" + letter, *args], env=ws.env, cwd=ws.root,
                          capture_output=True, text=True, timeout=120)


def start(ws, letter, *args):
    return subprocess.Popen([QUARREND, "-r:" + letter, *args], env=ws.env, cwd=ws.root, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def expect(result, status, message, what):
    check(result.returncode == status, "%s: exit %d, wanted %d\n%s\n%s" % (what, result.returncode, status,
                                                                           result.stdout, result.stderr))
    check(result.stdout.endswith(message), "%s: output does not end with %r:\n%s" % (what, message, result.stdout))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def large_source(ws):
    """A sparse file big enough that writing its image lasts a while."""
    big = ws.path("large.bin")
    if not os.path.exists(big):
        with open(big, "wb") as f:
            f.truncate(700 * 1024 * 1024)
    return big


def open_world_readable(ws):
    """Lets other users reach the workspace and read its device map, as setpriv runs need."""
    for folder in (ws.root, ws.path("config"), ws.path("config", "quarrend"), ws.path("config", "quarrend", "dosdevices")):
        os.chmod(folder, 0o755)


def refused_everywhere(ws, letter, link, note, prefix=()):
    """Every operation through the letter is refused naming the path, and the link stays as it was."""
    target = os.readlink(link)
    for args in (["-e"], ["-f"], [note], ["-e", note]):
        result = run(ws, letter, *args, prefix=prefix)
        expect(result, NOTACCESSIBLE, NOT_ACCESSIBLE_TEXT, " ".join(args))
        check(link in result.stderr, "%s: the path is not named:\n%s" % (args, result.stderr))
        check(os.readlink(link) == target, "%s: the link was replaced" % args)
    report = run(ws, letter, "-info", prefix=prefix)
    check(report.returncode == NOTACCESSIBLE and link in report.stderr, report.stdout + report.stderr)


def planted_links(ws, note):
    """Another user plants a link at the image path in a sticky shared folder, leading to a file that
    only the victim may write: root, or a user without privileges."""
    if os.geteuid() != 0:
        print("skipped planted links: needs root to act as two other users")
        return
    open_world_readable(ws)
    shared = ws.path("shared")
    os.mkdir(shared)
    os.chmod(shared, 0o1777)
    for victim, owner in ((), 0), (AS_NOBODY, 65534):
        secret = ws.write("secret-%d.txt" % owner, b"only the owner writes this\n")
        os.chown(secret, owner, owner)
        os.chmod(secret, 0o600)
        link = os.path.join(shared, "disc-%d.iso" % owner)
        subprocess.run(list(AS_OTHER) + ["ln", "-s", secret, link], check=True)
        map_letter(ws, "y", link)
        refused_everywhere(ws, "y", link, note, prefix=victim)
        check(read(secret) == b"only the owner writes this\n", "the planted link's target was changed")


def own_link(ws, note):
    """The user's own link outside a sticky folder is refused too: the letter names the image itself."""
    real = ws.write("discs/real.iso", b"data")
    link = ws.path("discs", "own.iso")
    os.symlink(real, link)
    map_letter(ws, "y", link)
    refused_everywhere(ws, "y", link, note)
    check(read(real) == b"data", "the link's target was changed")
    os.unlink(link)
    os.unlink(real)


def fifo_image(ws, note):
    """A FIFO at the image path is never opened to wait on: each run ends by itself, at once."""
    fifo = ws.path("discs", "fifo.iso")
    os.mkfifo(fifo)
    map_letter(ws, "z", fifo)
    for args in (["-e"], ["-f"], [note], ["-info"]):
        process = start(ws, "z", *args)
        try:
            out, err = process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            process.send_signal(signal.SIGINT)
            out, err = process.communicate(timeout=10)
            raise AssertionError("%s: blocked on the FIFO until SIGINT\n%s\n%s" % (args, out, err))
        check(process.returncode == NOTACCESSIBLE and fifo in err, "%s: %d\n%s\n%s" % (args, process.returncode,
                                                                                       out, err))
        check(stat.S_ISFIFO(os.lstat(fifo).st_mode), "the FIFO was replaced")
    os.unlink(fifo)


def second_run_while_writing(ws, slow, note):
    """While one run writes the disc, another one's write, erases and report are refused as a busy
    drive's are, each with the busy drive's message, and change nothing; the first run's image is the one that stays. The first run's
    source is read through the FUSE folder, which holds its reads while the gate is shut."""
    image = ws.path("discs", "out.iso")
    map_letter(ws, "x", image)
    source = slow.add("gated.bin", os.urandom(4 * 1024 * 1024))
    slow.shut_gate()
    writer = start(ws, "x", source)
    try:
        check(wait_until_writing(writer, os.path.dirname(image)), "the first write never started")
        for args in ([note], ["-e", note], ["-e"], ["-f"], ["-info"]):
            result = run(ws, "x", *args)
            check(result.returncode == STILL_IN_USE, "%s during a write: %d\n%s" % (args, result.returncode,
                                                                                    result.stdout))
            check(result.stdout.endswith(IN_USE_TEXT), "%s during a write:\n%s" % (args, result.stdout))
        check(writer.poll() is None, "the first write ended while its source was held")
    finally:
        slow.open_gate()
    out, err = writer.communicate(timeout=120)
    check(writer.returncode == 0, "the first write failed: %s\n%s" % (out, err))
    tree, _, _ = joliet_tree(image)
    check(sorted(tree) == ["/gated.bin"], "the disc holds %s" % sorted(tree))
    check(run(ws, "x", "-e").returncode == 0, "erase after the write failed")
    os.unlink(source)


def held_by_another_run(ws, note):
    """An image another process holds (the lock every image recorder takes): a write, the erases and
    the report are refused with the busy drive's message, and the disc stays as it was."""
    image = ws.path("discs", "held.iso")
    map_letter(ws, "x", image)
    expect(run(ws, "x", "-nologo", note), 0, "...done\n", "writing the disc to hold")
    before = read(image)
    holder = os.open(image, os.O_RDONLY)
    try:
        fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
        for args in ([note], ["-e", note], ["-f"], ["-info"]):
            result = run(ws, "x", "-nologo", *args)
            expect(result, STILL_IN_USE, IN_USE_TEXT, "%s on a held image" % args)
            check(image + ": the image is in use by another run" in result.stderr, result.stderr)
    finally:
        os.close(holder)
    check(read(image) == before, "a refused run changed the held image")
    check(sorted(joliet_tree(image)[0]) == ["/note.txt"], "the held disc lost its file")
    os.unlink(image)


def left_in(folder):
    return sorted(os.listdir(folder))


def signals_during_a_burn(ws, letter, folder):
    """SIGKILL, SIGTERM and SIGHUP while the image is written leave the empty old image alone, and
    nothing beside it (SIGTERM and SIGHUP cancel as Ctrl-C does)."""
    image = os.path.join(folder, "out.iso")
    map_letter(ws, letter, image)
    open(image, "wb").close()
    for number in (signal.SIGKILL, signal.SIGTERM, signal.SIGHUP):
        writer = start(ws, letter, ws.source)
        check(wait_until_writing(writer, folder), "%s: the burn never started" % number)
        writer.send_signal(number)
        out, err = writer.communicate(timeout=60)
        if number == signal.SIGKILL:
            check(writer.returncode == -signal.SIGKILL, "not killed: %d" % writer.returncode)
        else:
            check(writer.returncode == USERABORT and out.endswith("The user canceled the operation. "),
                  "%s: %d\n%s\n%s" % (number, writer.returncode, out, err))
        yield number
        check(os.path.getsize(image) == 0, "%s: the old image changed" % number)


def signals_with_unnamed_files(ws):
    ws.source = large_source(ws)
    folder = ws.path("discs")
    for number in signals_during_a_burn(ws, "x", folder):
        check(left_in(folder) == ["out.iso"], "%s left %s" % (number, left_in(folder)))


def signals_with_small_files_read_ahead(ws):
    """The same with small files read ahead of the image's writer: their threads wait for room while
    the large file is written, and the cancel must still end the run at once."""
    source = ws.path("mixed")
    if not os.path.exists(source):
        os.makedirs(os.path.join(source, "z"))
        os.link(large_source(ws), os.path.join(source, "large.bin"))
        for number in range(600):
            with open(os.path.join(source, "z", "f%03d.txt" % number), "wb") as f:
                f.write(bytes([number % 251]) * (1000 + number * 7))
    ws.source = source
    folder = ws.path("discs")
    for number in signals_during_a_burn(ws, "x", folder):
        check(left_in(folder) == ["out.iso"], "%s left %s" % (number, left_in(folder)))


def signals_during_verification(ws):
    """SIGTERM, Ctrl-C's SIGINT and SIGHUP while -verify reads the new image back: the run ends at
    once as a cancel, the old image (a blank disc) stays byte for byte, nothing is left beside it,
    and the user is told the new disc was not put in place."""
    folder = ws.path("verified")
    os.mkdir(folder)
    image = os.path.join(folder, "out.iso")
    map_letter(ws, "u", image)
    open(image, "wb").close()
    # Line-buffered through stdbuf, so that the line that starts the verification is seen when it is
    # printed; stdbuf preloads its library ahead of the sanitizers' runtime, which they accept only
    # when told not to check the order.
    env = dict(ws.env, ASAN_OPTIONS=":".join(filter(None, [ws.env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"])))
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        verifier = subprocess.Popen(["stdbuf", "-oL", QUARREND, "-r:u", "-verify", large_source(ws)], env=env,
                                    cwd=ws.root, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        seen = ""
        while "Verifying disk...\n" not in seen:
            line = verifier.stdout.readline()
            if line == "":
                raise AssertionError("%s: the verification never started\n%s\n%s"
                                     % (number, seen, verifier.stderr.read()))
            seen += line
        verifier.send_signal(number)
        out, err = verifier.communicate(timeout=30)
        out = seen + out
        check(verifier.returncode == USERABORT and out.endswith("The user canceled the operation. "),
              "%s: %d\n%s\n%s" % (number, verifier.returncode, out, err))
        check("Verified" not in out, "%s: the verification finished before the signal\n%s" % (number, out))
        check(err == "quarrend: %s: the new disc was not put in place; the disc is left as it was\n" % image,
              "%s: %s" % (number, err))
        check(os.path.getsize(image) == 0, "%s: the old image changed" % number)
        check(left_in(folder) == ["out.iso"], "%s left %s" % (number, left_in(folder)))


GATE = ".gate"
# Holds "FIRST LAST": writes to files of the folder that touch bytes FIRST to LAST fail with EIO.
FAILING_WRITES = ".failing-writes"


def serve_slow_folder(backing, mountpoint):
    """Serves the backing folder through FUSE without unnamed files; writes are slow, and reads wait
    while the backing folder holds the gate file (runs in a child)."""
    import fusepy

    class Folder(fusepy.Operations):
        def full(self, path):
            return os.path.join(backing, path.lstrip("/"))

        def getattr(self, path, fh=None):
            st = os.lstat(self.full(path))
            return {key: getattr(st, key) for key in ("st_mode", "st_nlink", "st_size", "st_uid", "st_gid",
                                                      "st_atime", "st_mtime", "st_ctime")}

        def readdir(self, path, fh):
            return [".", ".."] + [name for name in os.listdir(self.full(path))
                                  if name not in (GATE, FAILING_WRITES)]

        def access(self, path, amode):
            if not os.access(self.full(path), amode):
                raise fusepy.FuseOSError(errno.EACCES)

        def create(self, path, mode, fi=None):
            return os.open(self.full(path), os.O_RDWR | os.O_CREAT | os.O_EXCL, mode)

        def open(self, path, flags):
            return os.open(self.full(path), flags & ~(os.O_CREAT | os.O_EXCL))

        def read(self, path, size, offset, fh):
            while os.path.exists(os.path.join(backing, GATE)):
                time.sleep(0.01)
            return os.pread(fh, size, offset)

        def write(self, path, data, offset, fh):
            time.sleep(0.05)
            try:
                with open(os.path.join(backing, FAILING_WRITES)) as f:
                    first, last = (int(word) for word in f.read().split())
                if offset <= last and offset + len(data) > first:
                    raise fusepy.FuseOSError(errno.EIO)
            except FileNotFoundError:
                pass
            return os.pwrite(fh, data, offset)

        def truncate(self, path, length, fh=None):
            os.truncate(self.full(path), length)

        def chmod(self, path, mode):
            os.chmod(self.full(path), mode)

        def rename(self, old, new):
            os.rename(self.full(old), self.full(new))

        def unlink(self, path):
            os.unlink(self.full(path))

        def fsync(self, path, datasync, fh):
            os.fsync(fh)

        def release(self, path, fh):
            os.close(fh)

    fusepy.FUSE(Folder(), mountpoint, foreground=True, big_writes=True, max_write=131072, direct_io=True)


class SlowFolder:
    """A FUSE folder served by serve_slow_folder; mounted is False where FUSE is not available."""

    def __init__(self, ws):
        self.backing, self.path = ws.path("backing"), ws.path("slow")
        os.mkdir(self.backing)
        os.mkdir(self.path)
        self.server = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--serve", self.backing,
                                        self.path], stderr=subprocess.PIPE)
        deadline = time.monotonic() + 15
        while not os.path.ismount(self.path):
            if self.server.poll() is not None or time.monotonic() > deadline:
                print("FUSE is not available here: %s" % self.server.stderr.read().decode())
                self.close()
                break
            time.sleep(0.05)
        self.mounted = os.path.ismount(self.path)

    def add(self, name, data):
        with open(os.path.join(self.backing, name), "wb") as f:
            f.write(data)
        return os.path.join(self.path, name)

    def shut_gate(self):
        open(os.path.join(self.backing, GATE), "wb").close()

    def open_gate(self):
        os.unlink(os.path.join(self.backing, GATE))

    def fail_writes(self, first, last):
        with open(os.path.join(self.backing, FAILING_WRITES), "w") as f:
            f.write("%d %d" % (first, last))

    def let_writes_through(self):
        os.unlink(os.path.join(self.backing, FAILING_WRITES))

    def close(self):
        subprocess.run(["fusermount", "-u", self.path], stderr=subprocess.DEVNULL)
        try:
            self.server.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        self.server.stderr.close()


def signals_without_unnamed_files(ws, slow):
    """On a file system without unnamed files a killed run leaves its hidden temporary image; the next
    write to the disc removes it."""
    ws.source = ws.write("eight-megabytes.bin", os.urandom(8 * 1024 * 1024))
    for number in signals_during_a_burn(ws, "w", slow.path):
        left = left_in(slow.path)
        if number == signal.SIGKILL:
            check(len(left) == 2 and left[0].startswith(".out.iso.partial-"), "after SIGKILL: %s" % left)
        else:
            check(left == ["out.iso"], "%s left %s" % (number, left))


def write_side_failure_names_the_image(ws, slow):
    """The image's file system fails writes where a large file's bytes go, which the kernel copies
    (sendfile between two file systems): the image is named as the side that failed, never the
    source, and the blank disc stays blank."""
    image = os.path.join(slow.path, "out.iso")
    map_letter(ws, "w", image)
    check(run(ws, "w", "-e").returncode == 0, "erasing the disc on the FUSE folder failed")
    source = ws.write("copied-by-the-kernel.bin", os.urandom(3 * 1024 * 1024))
    slow.fail_writes(512 * 1024, 1024 * 1024)
    try:
        result = run(ws, "w", source)
    finally:
        slow.let_writes_through()
    expect(result, FILEACCESS, "An error occurred while writing the image file. ", "a failing image write")
    check("quarrend: cannot write the new image for %s: Input/output error\n" % image in result.stderr,
          result.stderr)
    check("cannot read" not in result.stderr, result.stderr)
    check(os.path.getsize(image) == 0 and left_in(slow.path) == ["out.iso"], "left %s" % left_in(slow.path))


def read_only_file_system(ws, note):
    """A disc on a read-only file system is not writable, and its erase fails with the reason."""
    if os.geteuid() != 0:
        print("skipped the read-only file system: needs root to mount a tmpfs")
        return
    folder = ws.path("ro")
    os.mkdir(folder)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", folder], check=True)
    try:
        image = os.path.join(folder, "out.iso")
        map_letter(ws, "v", image)
        check(run(ws, "v", note).returncode == 0, "writing the image failed")
        subprocess.run(["mount", "-o", "remount,ro", folder], check=True)
        report = run(ws, "v", "-info")
        check("Media Type: CD-ROM Non-writable Rewritable Non-blank \n" in report.stdout, report.stdout)
        for args in (["-e"], ["-f"]):
            result = run(ws, "v", *args)
            expect(result, FILEACCESS, "An error occurred while writing the image file. ", args)
            check("cannot erase %s: Read-only file system" % image in result.stderr, result.stderr)
    finally:
        subprocess.run(["umount", folder], check=True)


def main():
    ws = Workspace()
    try:
        os.mkdir(ws.path("discs"))
        note = ws.write("note.txt", b"note\n")
        planted_links(ws, note)
        own_link(ws, note)
        fifo_image(ws, note)
        signals_with_unnamed_files(ws)
        signals_with_small_files_read_ahead(ws)
        signals_during_verification(ws)
        read_only_file_system(ws, note)
        held_by_another_run(ws, note)
        slow = SlowFolder(ws)
        if not slow.mounted:
            return
        try:
            second_run_while_writing(ws, slow, note)
            signals_without_unnamed_files(ws, slow)
            write_side_failure_names_the_image(ws, slow)
        finally:
            slow.close()
    finally:
        ws.close()


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--serve":
        serve_slow_folder(sys.argv[2], sys.argv[3])
    else:
        main()
        print("ok")
