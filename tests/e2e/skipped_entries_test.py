"""Entries that cannot go onto the disc are named only when they would have gone onto it: a chosen
entry, or one inside a chosen folder; unreadable siblings of a chosen file bring no lines. Run as an
unprivileged user (root drops to nobody), since root may read anything."""
import os
import sys

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check  # noqa: E402

NOBODY = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")


def build(ws):
    os.chmod(ws.root, 0o777)  # nobody writes the image here
    folder = ws.path("dir")
    ws.write("dir/open.txt", b"open\n")
    ws.write("dir/secret.txt", b"secret\n")
    os.chmod(ws.path("dir", "secret.txt"), 0)
    os.makedirs(ws.path("dir", "closed"))
    os.chmod(ws.path("dir", "closed"), 0)
    for path in (ws.path("config"), ws.path("config", "quarrend"), ws.path("config", "quarrend", "dosdevices")):
        os.chmod(path, 0o755)
    return folder


def run(ws, *args):
    return ws.run(*args, prefix=NOBODY if os.geteuid() == 0 else ())


def main():
    ws = Workspace()
    try:
        folder = build(ws)
        secret = folder + "/secret.txt: Permission denied; skipped"
        closed = folder + "/closed: Permission denied; skipped"
        cases = [
            # arguments, lines stderr must hold, lines it must not
            ([folder + "/open.txt"], [], [secret, closed]),
            ([folder + "/secret.txt"], [secret], [closed]),
            ([folder + "/*.txt"], [secret], [closed]),
            ([folder], [secret, closed], []),
        ]
        for args, present, absent in cases:
            result = run(ws, "-e", *args)
            lines = result.stderr.splitlines()
            for line in present:
                check(any(l.endswith(line) for l in lines), "%s: no %r in\n%s" % (args, line, result.stderr))
            for line in absent:
                check(not any(l.endswith(line) for l in lines), "%s: %r in\n%s" % (args, line, result.stderr))
            check(sum(l.endswith("; skipped") for l in lines) == len(present), "%s:\n%s" % (args, result.stderr))
        check(run(ws, "-e", folder + "/open.txt").returncode == 0, "staging a readable file failed")
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
