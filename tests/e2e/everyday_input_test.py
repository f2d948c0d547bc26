"""What people type on Linux, on the real binary: a folder with a separator after it, a first
argument that starts like the "/h" help form, runs that stage nothing, two image recorders whose
files differ only in case, and a dated tree read back by an independent reader."""
import datetime
import os
import subprocess
import sys

import pycdlib

sys.path.insert(0, os.environ.get("E2E_DIR", os.path.dirname(__file__)))
from engine_e2e import INVALIDIMAGE, INVALIDIMAGE_TEXT, Workspace, check, joliet_tree  # noqa: E402

HELP_START = "Command-line CD Recording utility for Windows XP and Windows Server 2003 \nVersion 1.00.130\n\nUsage:"


def fresh(ws):
    if os.path.exists(ws.image):
        os.unlink(ws.image)


def describe(result):
    return "exit %d\n%s\n%s" % (result.returncode, result.stdout, result.stderr)


def make_tree(ws):
    ws.write("sub/inner/old.txt", b"old\n")
    ws.write("sub/new.txt", b"new\n")
    return ["/sub", "/sub/inner", "/sub/inner/old.txt", "/sub/new.txt"]


def trailing_separators(ws):
    expected = make_tree(ws)
    for typed in ["sub/", "sub//", ws.path("sub") + "/", "./sub/"]:
        fresh(ws)
        result = ws.run("-nologo", typed)
        check(result.returncode == 0 and "Adding %s\n" % ws.path("sub") in result.stdout, describe(result))
        tree, _, _ = joliet_tree(ws.image)
        check(sorted(tree) == expected, "%s staged %s" % (typed, sorted(tree)))


def run_as_typed(ws, *args, env=None):
    """quarrend with exactly these arguments, the first one first."""
    return subprocess.run([os.environ.get("QUARREND", "quarrend"), *args], env=env or ws.env, cwd=ws.root,
                          capture_output=True, text=True)


def first_argument(ws):
    make_tree(ws)
    # Through a folder that starts with "/h": a file specification however it begins.
    through_h = "/home/.." + ws.path("sub")
    fresh(ws)
    result = run_as_typed(ws, through_h, "-r:x")
    check(result.returncode == 0 and "Adding %s\n" % ws.path("sub") in result.stdout, describe(result))
    check("/sub/new.txt" in joliet_tree(ws.image)[0], "%s did not stage the folder" % through_h)
    # The help forms that name nothing ask for help, and nothing is written.
    for typed in ["/h", "/help", "/?", "/hq-no-such-entry"]:
        if os.path.lexists(typed):
            print("skipped %s: it exists here" % typed)
            continue
        fresh(ws)
        result = run_as_typed(ws, typed, "-r:x", "sub")
        check(result.returncode == 0 and result.stdout.startswith(HELP_START), "%s: %s" % (typed, describe(result)))
        check(not os.path.exists(ws.image), "%s wrote a disc" % typed)


def nothing_staged(ws):
    os.mkfifo(ws.path("pipe"))
    for typed in [["/"], [ws.path("pipe")], ["/", ws.path("pipe")]]:
        fresh(ws)
        result = ws.run("-nologo", *typed)
        check(result.returncode == INVALIDIMAGE and result.stdout.endswith("Recording disk...\n" + INVALIDIMAGE_TEXT),
              "%s: %s" % (typed, describe(result)))
        check("nothing was staged" in result.stderr, result.stderr)
        check([name for name in os.listdir(ws.root) if "out.iso" in name] == [], "%s: the disc was touched" % typed)


def recorders_differing_in_case(ws):
    links = ws.path("config", "quarrend", "dosdevices")
    upper, lower = ws.path("A.iso"), ws.path("a.iso")
    os.symlink(upper, os.path.join(links, "v:"))
    os.symlink(lower, os.path.join(links, "w:"))
    note = ws.write("note.txt", b"note\n")
    for letter, written, untouched in [("v", upper, lower), ("w", lower, upper), ("v", upper, lower)]:
        before = open(untouched, "rb").read() if os.path.exists(untouched) else None
        result = ws.run("-r:" + letter, "-nologo", "-e", note)
        check(result.returncode == 0 and "Could not find specified recorder" not in result.stdout,
              "-r:%s: %s" % (letter, describe(result)))
        after = open(untouched, "rb").read() if os.path.exists(untouched) else None
        check(before == after, "-r:%s erased or wrote %s" % (letter, untouched))
        check(sorted(joliet_tree(written)[0]) == ["/note.txt"], "-r:%s did not write %s" % (letter, written))


def utc(record):
    """The UTC time a directory record carries (its date is local time at a 15-minute offset)."""
    d = record.date
    local = datetime.datetime(1900 + d.years_since_1900, d.month, d.day_of_month, d.hour, d.minute, d.second)
    return local - datetime.timedelta(minutes=15 * d.gmtoffset)


def dates_kept(ws):
    stamps = {"dated": "1999-12-31 23:59:58", "dated/inner": "2002-06-07 08:09:10",
              "dated/inner/old.txt": "2001-02-03 04:05:06", "dated/plain.txt": "2010-10-10 10:10:10"}
    for relative in stamps:
        if relative.endswith(".txt"):
            ws.write(relative, b"dated\n")
    for relative, stamp in sorted(stamps.items(), key=lambda item: -item[0].count("/")):
        when = datetime.datetime.strptime(stamp, "%Y-%m-%d %H:%M:%S").replace(tzinfo=datetime.timezone.utc)
        os.utime(ws.path(relative), (when.timestamp(), when.timestamp()))
    fresh(ws)
    # The zone the recording runs in must not matter: one far from UTC, with a quarter hour.
    result = run_as_typed(ws, "-r:x", "-nologo", ws.path("dated"), env=dict(ws.env, TZ="Asia/Kathmandu"))
    check(result.returncode == 0, describe(result))
    iso = pycdlib.PyCdlib()
    iso.open(ws.image)
    try:
        for relative, stamp in stamps.items():
            wanted = datetime.datetime.strptime(stamp, "%Y-%m-%d %H:%M:%S")
            primary_path = "/" + relative.upper() + (";1" if relative.endswith(".txt") else "")
            for tree, record in [("Joliet", iso.get_record(joliet_path="/" + relative)),
                                 ("ISO 9660", iso.get_record(iso_path=primary_path))]:
                check(utc(record) == wanted, "%s %s carries %s, not %s" % (tree, relative, utc(record), wanted))
    finally:
        iso.close()


def main():
    ws = Workspace()
    try:
        trailing_separators(ws)
        first_argument(ws)
        nothing_staged(ws)
        recorders_differing_in_case(ws)
        dates_kept(ws)
    finally:
        ws.close()


if __name__ == "__main__":
    main()
    print("ok")
