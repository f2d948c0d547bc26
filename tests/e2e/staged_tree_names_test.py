"""A staged tree that holds links up to its own folders and to "/", names the disc cannot hold as
they are, and a file the system makes as it is read: quarrend skips the links, tells each changed
name as a reader finds it on the disc, and says that the made-up file is stored empty."""
import os
import re
import sys

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check, joliet_tree, sha256  # noqa: E402

ALIKE = ["a*b.txt", "a:b.txt", "a;b.txt", "a?b.txt", "a\\b.txt"]


def main():
    ws = Workspace()
    try:
        tree = ws.path("tree")
        ws.write("tree/kept.txt", b"kept\n")
        for name in ALIKE:
            ws.write("tree/" + name, name.encode())
        os.symlink("/", os.path.join(tree, "to-root"))
        os.makedirs(ws.path("tree", "sub"))
        os.symlink("..", ws.path("tree", "sub", "to-tree"))
        os.symlink(ws.root, ws.path("tree", "sub", "to-workspace"))
        os.symlink("/proc/self/status", os.path.join(tree, "status"))

        result = ws.run(tree)
        check(result.returncode == 0, "quarrend failed: %d\n%s\n%s" % (result.returncode, result.stdout, result.stderr))
        for link in ["to-root", "sub/to-tree", "sub/to-workspace"]:
            check("%s/%s: leads back to a folder that contains it; skipped" % (tree, link) in result.stderr,
                  result.stderr)

        image, _, _ = joliet_tree(ws.image)
        renamed = dict(re.findall(r"^quarrend: (\S+): stored on the disc as ([^;\s]+)", result.stderr, re.M))
        check(sorted(renamed) == sorted("/tree/" + name for name in ALIKE), result.stderr)
        # The first keeps the name Joliet gives it; the others are numbered from 1.
        check(sorted(renamed.values()) == ["/tree/a_b.txt"] + ["/tree/a_b%d.txt" % i for i in range(1, 5)],
              result.stderr)
        for name in ALIKE:
            data = name.encode()
            check(image.get(renamed["/tree/" + name]) == (len(data), sha256(data)),
                  "%s is not stored as %s: %s" % (name, renamed["/tree/" + name], sorted(image)))

        check(image.get("/tree/status") == (0, sha256(b"")), "status: %r" % (image.get("/tree/status"),))
        check("quarrend: %s/status: stored as an empty file" % tree in result.stderr, result.stderr)
        check(sorted(image) == sorted(["/tree", "/tree/kept.txt", "/tree/status", "/tree/sub"] + list(renamed.values())),
              sorted(image))
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
