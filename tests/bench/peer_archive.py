#!/usr/bin/env python3
"""What a user would script instead of the archive job, for the benchmark.

For every customer's de_orders.hs2 and fr_orders.hs2 (zipfile): reads each
entry, hashes the entry's path text (customer folder, unpack folder name,
entry name in Windows-1252) and its bytes with MD5, parses the order with
xml.etree and writes the order line, one line per orderset and one per direct
child element to OUT_FOLDER/archive.txt in Windows-1252 with CR LF, as the
document holds them. Then it packs the entries into a new archive in
OUT_FOLDER (deflated again, as zipfile writes), the rebuild the job does.
Prints "orders N ordersets M" and one "ver NAME MD5" line per order for the
benchmark's sanity check.

usage: peer_archive.py INSTALLATION OUT_FOLDER
"""
import hashlib
import os
import sys
import xml.etree.ElementTree as ET
import zipfile
from xml.sax.saxutils import escape

UTF8_FLAG = 0x800


def text_of(element):
    # The whole text content; whitespace between elements does not count.
    return "".join(t for t in element.itertext() if t.strip())


def entry_name(info):
    if info.flag_bits & UTF8_FLAG:
        return info.filename
    return info.orig_filename.encode("cp437").decode("cp850")


def main():
    installation, out_folder = sys.argv[1], sys.argv[2]
    cid_folder = installation + "/CID"
    orders = ordersets = 0
    versions = []
    with open(os.path.join(out_folder, "archive.txt"), "w", encoding="cp1252", errors="replace", newline="\r\n") as out:
        for cid in sorted(os.listdir(cid_folder)):
            for language in ("de", "fr"):
                customer = cid_folder + "/" + cid
                archive = customer + "/" + language + "_orders.hs2"
                if not os.path.isfile(archive):
                    continue
                rebuilt = os.path.join(out_folder, cid + "_" + language + ".zip")
                with zipfile.ZipFile(archive) as source, zipfile.ZipFile(rebuilt, "w", zipfile.ZIP_DEFLATED) as target:
                    for info in source.infolist():
                        data = source.read(info)
                        target.writestr(info, data, zipfile.ZIP_DEFLATED)
                        name = entry_name(info)
                        path = customer + "/" + language + "_orders._un/" + name
                        version = hashlib.md5(path.encode("cp1252", "replace") + data).hexdigest()
                        try:
                            root = ET.fromstring(data)
                        except ET.ParseError:
                            continue
                        orders += 1
                        versions.append((name, version))
                        out.write('    <order name="%s" customer="%s" ver="%s">\n'
                                  % (escape(name, {'"': "&quot;"}), root.get("custid", ""), version))
                        for orderset in root.iter("orderset"):
                            lookup = next(orderset.iter("lookupcode"), None)
                            key = text_of(lookup) if lookup is not None else ""
                            foreign = bool(key)
                            if not key:
                                key = orderset.get("key", "")
                            if not key:
                                continue
                            ordersets += 1
                            out.write('      <orderset key="%s" quantity="%s" foreign="%s">\n'
                                      % (key, orderset.get("quantity", ""), "true" if foreign else "false"))
                            for child in orderset:
                                out.write("        <%s>%s</%s>\n"
                                          % (child.tag, escape(text_of(child), {'"': "&quot;"}), child.tag))
                            out.write("      </orderset>\n")
                        out.write("    </order>\n")
    print("orders %d ordersets %d" % (orders, ordersets))
    for name, version in versions:
        print("ver %s %s" % (name, version))


if __name__ == "__main__":
    main()
