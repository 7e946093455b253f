#!/usr/bin/env python3
"""What a user would script instead of the templates job, for the benchmark.

Reads every customer's templates/*.nvtmpl with xml.etree, finds each orderset
at any depth, picks its key as the job does (lookup code, article number,
vendor and EAN, key attribute) and writes one template line and one line per
article to OUT in Windows-1252 with CR LF, as the document holds them.
Prints "templates N ordersets M" for the benchmark's sanity check.

usage: peer_templates.py INSTALLATION OUT
"""
import os
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape


def text_of(element):
    # The whole text content; whitespace between elements does not count.
    return "".join(t for t in element.itertext() if t.strip())


def first(element, name):
    return next(element.iter(name), None)


def key_of(orderset):
    lookup = first(orderset, "lookupcode")
    if lookup is not None and text_of(lookup):
        return text_of(lookup)
    artnrh = first(orderset, "artnrh")
    if artnrh is not None:
        return text_of(artnrh)
    vendor = first(orderset, "vendor")
    if vendor is not None and text_of(vendor):
        ean = first(orderset, "ean1")
        return text_of(ean) if ean is not None else ""
    return orderset.get("key", "")


def main():
    installation, out_path = sys.argv[1], sys.argv[2]
    cid_folder = os.path.join(installation, "CID")
    templates = ordersets = 0
    with open(out_path, "w", encoding="cp1252", errors="replace", newline="\r\n") as out:
        for cid in sorted(os.listdir(cid_folder)):
            folder = os.path.join(cid_folder, cid, "templates")
            if not os.path.isdir(folder):
                continue
            for name in sorted(os.listdir(folder)):
                if not name.endswith(".nvtmpl"):
                    continue
                try:
                    root = ET.parse(os.path.join(folder, name)).getroot()
                except ET.ParseError:
                    continue
                templates += 1
                out.write('    <template name="%s">\n' % escape(name[: -len(".nvtmpl")], {'"': "&quot;"}))
                for orderset in root.iter("orderset"):
                    key = key_of(orderset)
                    if not key:
                        continue
                    ordersets += 1
                    out.write('      <orderset key="%s" quantity="%s" />\n' % (key, orderset.get("quantity", "")))
                out.write("    </template>\n")
    print("templates %d ordersets %d" % (templates, ordersets))


if __name__ == "__main__":
    main()
