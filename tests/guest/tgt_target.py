"""tgtd, the user-space SCSI target, serving CD-type logical units (tgt's MMC emulation) over iSCSI on
127.0.0.1 only, and the qemu arguments that give them to a guest as scsi-generic devices on
virtio-scsi: the guest's sr and sg drivers make them /dev/sr0, /dev/sr1, ... in unit order."""

import fcntl
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import guest_vm  # noqa: E402

IQN = "iqn.2026-01.test.quarrend:burner"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Tgtd:
    """tgtd with one target of CD-type logical units, one per backing file, on 127.0.0.1 only;
    its control socket has a number no other tgtd on this machine uses. `params` gives each unit's
    further --params (the patched tgtd's medium and fault knobs), `program` the tgtd to run."""

    def __init__(self, work, backings, params=None, program="tgtd"):
        self.control = self._free_control_port()
        self.port = free_port()
        self.log_path = os.path.join(work, "tgtd.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [program, "-f", "-C", str(self.control), "--iscsi", "portal=127.0.0.1:%d" % self.port],
            stdout=self.log, stderr=subprocess.STDOUT)
        try:
            self._await_listening()
            self.admin("--lld", "iscsi", "--mode", "target", "--op", "new", "--tid", "1", "-T", IQN)
            for lun, backing in enumerate(backings, start=1):
                unit = ["--lld", "iscsi", "--mode", "logicalunit", "--tid", "1", "--lun", str(lun)]
                self.admin(*unit, "--op", "new", "-b", backing, "--device-type", "cd")
                self.admin(*unit, "--op", "update",
                           "--params", "vendor_id=STGT_DVD,product_id=DVD101,product_rev=0010,removable=1")
                if params and params[lun - 1]:
                    self.admin(*unit, "--op", "update", "--params", params[lun - 1])
            self.admin("--lld", "iscsi", "--mode", "target", "--op", "bind", "--tid", "1", "-I", "127.0.0.1")
        except BaseException:
            self.stop()
            raise
        self.luns = len(backings)

    def _await_listening(self):
        deadline = time.monotonic() + 20
        while True:
            if self.admin("--op", "show", "--mode", "sys", check=False).returncode == 0:
                with socket.socket() as probe:
                    if probe.connect_ex(("127.0.0.1", self.port)) == 0:
                        return
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise guest_vm.GuestError("tgtd is not listening on port %d; see %s" % (self.port, self.log.name))
            time.sleep(0.1)

    @staticmethod
    def _free_control_port():
        for number in range(4100 + os.getpid() % 500, 4700):
            lock = "/var/run/tgtd/socket.%d.lock" % number
            if not os.path.exists(lock):
                return number
            with open(lock, "a") as held:
                try:
                    fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
                except OSError:
                    continue
                return number
        raise guest_vm.GuestError("no free tgtd control port")

    def admin(self, *arguments, check=True):
        return subprocess.run(["tgtadm", "-C", str(self.control)] + list(arguments), check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def qemu_devices(self):
        devices = ["-device", "virtio-scsi-pci,id=scsi0"]
        for lun in range(1, self.luns + 1):
            devices += ["-drive", "file=iscsi://127.0.0.1:%d/%s/%d,if=none,id=cd%d,format=raw" % (self.port, IQN, lun, lun),
                        "-device", "scsi-generic,drive=cd%d,bus=scsi0.0,scsi-id=%d,lun=0" % (lun, lun - 1)]
        return devices

    def stop(self):
        """tgtd ignores SIGTERM; its own way down is deleting the target and then the system."""
        if self.process.poll() is None:
            self.admin("--op", "update", "--mode", "sys", "--name", "State", "-v", "offline", check=False)
            self.admin("--lld", "iscsi", "--mode", "target", "--op", "delete", "--tid", "1", "--force", check=False)
            self.admin("--op", "delete", "--mode", "system", check=False)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        # tgtd leaves its control socket behind.
        for leftover in ("/var/run/tgtd/socket.%d" % self.control, "/var/run/tgtd/socket.%d.lock" % self.control):
            if os.path.exists(leftover):
                os.unlink(leftover)
        self.log.close()
