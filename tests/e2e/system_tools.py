"""Finds a system tool whoever runs the tests: Debian keeps tools such as mkfs.fat in /usr/sbin and
/sbin, which are not on an ordinary user's PATH."""
import os
import shutil


def system_tool(name):
    """The tool's path, from PATH or else /usr/sbin and /sbin; the bare name when none has it, so that
    running it fails naming it."""
    search = os.pathsep.join([os.environ.get("PATH", ""), "/usr/sbin", "/sbin"])
    return shutil.which(name, path=search) or name
