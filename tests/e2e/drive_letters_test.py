"""Choosing the recorder by drive letter through a real device map: links named in either case,
a relative link target, the letter typed in either case, the report naming the image behind the
letter, and the fallback to the first recorder when the letter has none. Images are read back with
pycdlib."""
import glob
import os
import subprocess
import sys
import tempfile

import pycdlib

QUARREND = os.environ.get("QUARREND", "quarrend")
FALLBACK = "Could not find specified recorder. Using default\n"


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def files_on(image):
    iso = pycdlib.PyCdlib()
    iso.open(image)
    names = sorted(child.file_identifier().decode("utf-16-be")
                   for child in iso.list_children(joliet_path="/")
                   if not child.is_dot() and not child.is_dotdot())
    iso.close()
    return names


class DeviceMap:
    def __init__(self, root):
        self.root = root
        self.links = os.path.join(root, "config", "quarrend", "dosdevices")
        os.makedirs(self.links)
        self.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(root, "config"))

    def link(self, name, target):
        os.symlink(target, os.path.join(self.links, name))

    def run(self, *args):
        result = subprocess.run([QUARREND, "-nologo", *args], env=self.env, cwd=self.root,
                                capture_output=True, text=True, timeout=120)
        check(result.returncode == 0, "exit %d\n%s\n%s" % (result.returncode, result.stdout, result.stderr))
        return result


def main():
    with tempfile.TemporaryDirectory(prefix="quarrend-letters-") as root:
        devices = DeviceMap(root)
        first = os.path.join(root, "first.iso")
        devices.link("Y:", first)                  # an upper-case link name
        devices.link("z:", "images/second.iso")    # relative to the map folder
        os.makedirs(os.path.join(devices.links, "images"))
        second = os.path.join(devices.links, "images", "second.iso")
        data = os.path.join(root, "data.txt")
        with open(data, "w") as f:
            f.write("letters\n")

        result = devices.run("-r:Z", data)
        check(FALLBACK not in result.stdout, result.stdout)
        check(os.path.exists(second) and not os.path.exists(first), "-r:Z did not write z:'s image only")
        check(files_on(second) == ["data.txt"], files_on(second))

        result = devices.run("-r:y", "-info")
        check(FALLBACK not in result.stdout, result.stdout)
        check(not os.path.exists(first), "-info wrote an image")
        check("Recorder path:" not in result.stdout, result.stdout)
        # With -v the report names the image file behind the letter, as the map resolves it.
        for letter, image in (("y", first), ("z", os.path.join(devices.links, "images/second.iso"))):
            result = devices.run("-r:" + letter, "-info", "-v")
            check("\nRecorder path: %s\n" % image in result.stdout, result.stdout)

        # The fallback takes the first recorder; with a real drive present that would be the drive.
        if glob.glob("/dev/sr[0-9]*"):
            print("fallback part skipped: this machine has optical drives")
            return
        result = devices.run("-r:q", data)
        check(FALLBACK in result.stdout, result.stdout)
        check(files_on(first) == ["data.txt"], "the fallback did not write the first image recorder (Y:)")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as error:
        print("FAILED:", error)
        sys.exit(1)
    print("ok")
