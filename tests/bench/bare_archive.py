#!/usr/bin/env python3
"""The bare work of the archive job, for the benchmark's reference: for every
customer's de_orders.hs2 and fr_orders.hs2, inflates each entry's bytes with
zlib (read straight from the archive, no CRC check) and hashes them with MD5.
Nothing is parsed or written. Prints "entries N".

usage: bare_archive.py INSTALLATION
"""
import hashlib
import os
import struct
import sys
import zlib
import zipfile

LOCAL_HEADER = struct.Struct("<4s5H3I2H")


def main():
    cid_folder = sys.argv[1] + "/CID"
    entries = 0
    digest = hashlib.md5()
    for cid in sorted(os.listdir(cid_folder)) if os.path.isdir(cid_folder) else []:
        for language in ("de", "fr"):
            path = os.path.join(cid_folder, cid, language + "_orders.hs2")
            if not os.path.isfile(path):
                continue
            with zipfile.ZipFile(path) as archive, open(path, "rb") as f:
                for info in archive.infolist():
                    if info.is_dir():
                        continue
                    f.seek(info.header_offset)
                    header = LOCAL_HEADER.unpack(f.read(LOCAL_HEADER.size))
                    f.seek(header[-2] + header[-1], os.SEEK_CUR)
                    raw = f.read(info.compress_size)
                    data = zlib.decompress(raw, -15) if info.compress_type == zipfile.ZIP_DEFLATED else raw
                    digest.update(hashlib.md5(data).digest())
                    entries += 1
    print("entries %d" % entries)
    print("md5 %s" % digest.hexdigest())


if __name__ == "__main__":
    main()
