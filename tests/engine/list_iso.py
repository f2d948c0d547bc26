"""Lists a disc image as an independent reader sees it: one line per Joliet entry and the boot entry.

Output lines:
  volume <joliet volume id>
  dir <path>
  file <path> <size> <sha256>
  boot <platform id> <media type> <sector count>
"""
import hashlib
import io
import sys

import pycdlib


def main(path):
    iso = pycdlib.PyCdlib()
    iso.open(path)
    if iso.joliet_vd is None:
        print("no-joliet")
        return
    print("volume " + iso.joliet_vd.volume_identifier.decode("utf-16-be").rstrip(" \x00"))
    for root, dirs, files in iso.walk(joliet_path="/"):
        for name in sorted(dirs):
            print("dir " + (root.rstrip("/") + "/" + name))
        for name in sorted(files):
            full = root.rstrip("/") + "/" + name
            out = io.BytesIO()
            iso.get_file_from_iso_fp(out, joliet_path=full)
            data = out.getvalue()
            print("file %s %d %s" % (full, len(data), hashlib.sha256(data).hexdigest()))
    catalog = iso.eltorito_boot_catalog
    if catalog is not None:
        entry = catalog.initial_entry
        print("boot %d %d %d" % (catalog.validation_entry.platform_id, entry.boot_media_type, entry.sector_count))
    iso.close()


if __name__ == "__main__":
    main(sys.argv[1])
