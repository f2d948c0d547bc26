"""Writing a tree to an image recorder: the Joliet tree read back equals the source in names, sizes
and contents, for files, a folder and a wildcard staged together, and the label reads back."""
import os
import sys

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check, joliet_tree, sha256, source_tree  # noqa: E402


def build_sources(ws):
    files = {
        "Ünïcödé Ñame — 文件.txt": b"unicode\n",
        "name with  spaces.txt": b"spaces\n",
        "6" * 60 + ".txt": b"sixty-four\n",
        "h" * 96 + ".txt": b"hundred\n",
        "empty": b"",
    }
    singles = [ws.write("top/" + name, data) for name, data in files.items()]
    ws.write("tree/random.bin", os.urandom(3 * 1024 * 1024 + 123))
    ws.write("tree/Ärger/ß.txt", b"sharp s\n")
    os.makedirs(ws.path("tree", "empty folder"))
    deep = "tree/" + "/".join("level%d" % i for i in range(10)) + "/deep.txt"
    ws.write(deep, b"ten levels down\n")
    ws.write("wild/one.dat", b"1")
    ws.write("wild/two.dat", b"22")
    ws.write("wild/skip.txt", b"not matched")
    return singles, files


def main():
    ws = Workspace()
    try:
        singles, files = build_sources(ws)
        result = ws.run("-l:E2E LABEL", *singles, ws.path("tree"), ws.path("wild", "*.dat"))
        check(result.returncode == 0, "quarrend failed: %d\n%s\n%s" % (result.returncode, result.stdout, result.stderr))
        check("Done. Status: 00000000" in result.stdout, result.stdout)
        tree, volume, boot = joliet_tree(ws.image)
        expected = {"/" + name: (len(data), sha256(data)) for name, data in files.items()}
        expected["/tree"] = None
        expected.update(source_tree(ws.path("tree"), "/tree"))
        expected["/one.dat"] = (1, sha256(b"1"))
        expected["/two.dat"] = (2, sha256(b"22"))
        missing = sorted(set(expected) - set(tree))
        extra = sorted(set(tree) - set(expected))
        wrong = sorted(k for k in expected if k in tree and tree[k] != expected[k])
        check(not missing and not extra and not wrong,
              "missing %s\nextra %s\nwrong %s" % (missing, extra, wrong))
        check(volume == "E2E LABEL", "volume label reads %r" % volume)
        check(boot is None, "unexpected boot entry %r" % (boot,))
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
