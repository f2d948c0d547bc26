"""The command line as a Linux user types it, on the real binary, read back with pycdlib: "--" ends
the options, so that files whose names begin with "-" can be staged; a wildcard pattern that matches
nothing is kept as a path, as a shell without nullglob keeps it, and reported as a missing file."""
import os
import sys

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import Workspace, check, joliet_tree, sha256  # noqa: E402

DISCFULL = 0x1C  # the low 8 bits of IMAPI_E_DISCFULL: a written disc refused


def describe(result):
    return "exit %d\n%s\n%s" % (result.returncode, result.stdout, result.stderr)


def written_disc(ws):
    """An image recorder holding a disc with /old.txt on it."""
    if os.path.exists(ws.image):
        os.unlink(ws.image)
    result = ws.run("-nologo", ws.write("old.txt", b"old\n"))
    check(result.returncode == 0, describe(result))


def blank_disc(ws):
    if os.path.exists(ws.image):
        os.unlink(ws.image)


def contents(ws):
    """The Joliet paths on the disc; [] for an erased one, None when no image was ever written."""
    if not os.path.exists(ws.image):
        return None
    return sorted(joliet_tree(ws.image)[0]) if os.path.getsize(ws.image) else []


def options_end(ws):
    dash_e = ws.write("-e", b"a file named -e\n")
    ws.write("-v", b"a file named -v\n")
    cases = [
        # disc before, arguments, exit status, disc after (None: no image), stdout must hold
        (blank_disc, ["--", "-e"], 0, ["/-e"], "Adding %s\n" % dash_e),
        (blank_disc, ["--", "-e", "-v", "--"], 1, ["/-e", "/-v"], "Unable to add file %s\n" % ws.path("--")),
        # Before "--" an option, after it a file: the written disc is erased and gets the file.
        (written_disc, ["-e", "--", "-e"], 0, ["/-e"], "Erasing disk...\n"),
        # Without "-e" before it, the written disc is refused, not erased.
        (written_disc, ["--", "-e"], DISCFULL, ["/old.txt"], "Adding %s\n" % dash_e),
        (blank_disc, ["--", "-info", "-f"], 1, None, "Unable to add file %s\n" % ws.path("-info")),
    ]
    for prepare, args, status, disc, line in cases:
        prepare(ws)
        result = ws.run("-nologo", *args)
        check(result.returncode == status and line in result.stdout, "%s: %s" % (args, describe(result)))
        check("Erasing" not in result.stdout or args[0] == "-e", "%s erased: %s" % (args, describe(result)))
        check(contents(ws) == disc, "%s left %s on the disc" % (args, contents(ws)))
    blank_disc(ws)
    check(ws.run("-nologo", "--", "-e").returncode == 0, "staging -e failed")
    check(joliet_tree(ws.image)[0]["/-e"][1] == sha256(b"a file named -e\n"), "/-e holds other bytes")


def unmatched_patterns(ws):
    ws.write("photos/a.jpg", b"a photo\n")
    gif, nowhere = ws.path("photos", "*.gif"), ws.path("nowhere", "*")
    cases = [
        # disc before, arguments, exit status, disc after (None: no image), paths reported missing
        (blank_disc, ["photos/*.gif"], 1, None, [gif]),
        (blank_disc, ["photos/*.jpg", "photos/*.gif", "nowhere/*"], 1, ["/a.jpg"], [gif, nowhere]),
        # The quick erase comes before staging, as for any missing file; nothing is then written.
        (written_disc, ["-e", "photos/*.gif"], 1, [], [gif]),
        (written_disc, ["photos/?.jpg"], DISCFULL, ["/old.txt"], []),
    ]
    for prepare, args, status, disc, missing in cases:
        prepare(ws)
        result = ws.run("-nologo", *args)
        reported = [line[len("Unable to add file "):] for line in result.stdout.splitlines()
                    if line.startswith("Unable to add file ")]
        check(result.returncode == status and reported == missing, "%s: %s" % (args, describe(result)))
        for path in missing:
            check("Adding %s\nUnable to add file %s\n" % (path, path) in result.stdout, describe(result))
        check(contents(ws) == disc, "%s left %s on the disc" % (args, contents(ws)))


def main():
    ws = Workspace()
    try:
        options_end(ws)
        unmatched_patterns(ws)
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
