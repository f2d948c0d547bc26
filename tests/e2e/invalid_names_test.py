"""Names that are not valid UTF-8, on the real binary, the disc read back with pycdlib: inside a
staged folder, given directly or matched by a wildcard, each such entry is named on standard error
with its reason; a path given directly is also reported as one that could not be added (status 1)."""
import os
import sys

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check, joliet_tree  # noqa: E402

BAD = "bad\udcff.txt"  # the byte 0xFF, as Python hands undecodable file names over
NAME_REASON = "name is not valid UTF-8; skipped"
FOLDER_REASON = "a folder name in the path is not valid UTF-8; skipped"


def main():
    ws = Workspace()
    try:
        ws.write("folder/good.txt", b"good\n")
        ws.write("folder/" + BAD, b"bad\n")
        ws.write("odd\udcc3/fine.txt", b"fine\n")
        folder, bad, good = ws.path("folder"), ws.path("folder", BAD), ws.path("folder", "good.txt")
        fine = ws.path("odd\udcc3", "fine.txt")
        shown = {bad: folder + "/bad\\xFF.txt", fine: ws.path("odd\\xC3", "fine.txt")}
        cases = [
            # arguments, exit status, disc, paths not added, stderr line (path as shown, reason)
            ([folder], 0, ["/folder", "/folder/good.txt"], [], (shown[bad], NAME_REASON)),
            ([bad, good], 1, ["/good.txt"], [bad], (shown[bad], NAME_REASON)),
            ([folder + "/bad*"], 1, None, [bad], (shown[bad], NAME_REASON)),
            ([folder + "/*.txt"], 1, ["/good.txt"], [bad], (shown[bad], NAME_REASON)),
            ([fine, good], 1, ["/good.txt"], [fine], (shown[fine], FOLDER_REASON)),
        ]
        for args, status, disc, not_added, (path, reason) in cases:
            if os.path.exists(ws.image):
                os.unlink(ws.image)
            result = ws.run("-nologo", *args, errors="surrogateescape")
            described = "%s: exit %d\n%s\n%s" % (args, result.returncode, result.stdout, result.stderr)
            check(result.returncode == status, described)
            unable = [line[len("Unable to add file "):] for line in result.stdout.splitlines()
                      if line.startswith("Unable to add file ")]
            check(unable == not_added, described)
            lines = result.stderr.splitlines()
            check(len(lines) == 1 and lines[0].endswith(": %s: %s" % (path, reason)), described)
            on_disc = sorted(joliet_tree(ws.image)[0]) if os.path.exists(ws.image) else None
            check(on_disc == disc, "%s: the disc holds %s" % (args, on_disc))
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
