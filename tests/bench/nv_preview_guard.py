#!/usr/bin/env python3
"""The preview documents of a sample, byte for byte as recorded.

    nv_preview_guard.py --build DIR --check FILE
    nv_preview_guard.py --build DIR --record FILE [sample options]

--check makes the sample named in FILE with nivora-make-sample, runs the
preview and compares every document with the SHA-256 recorded in FILE; it
also checks that the preview leaves the installation as it was: every file
byte for byte, no unpack folder left. When the sample generator itself writes another sample than
the one recorded, it says so instead of comparing. --record writes FILE from
the given build (default sample: --customers 60 --orders 100 --vendors 60
--products 60).
"""
import argparse
import hashlib
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache folder in the source tree
from benchsupport import (KINDS, Binaries, Failure, check_document, checked, make_sample, program_env, run,
                          sample_options, sha256_file, write_config)


def tree_files(folder):
    """Every file below folder (also empty folders) by relative path, with its SHA-256."""
    files = {}
    for top, dirs, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            files[os.path.relpath(path, folder)] = sha256_file(path)
        if not dirs and not names:
            files[os.path.relpath(top, folder) + "/"] = ""
    return files


def tree_digest(files):
    """SHA-256 over every file's relative path and SHA-256, in byte order of the paths."""
    text = "".join("%s  %s\n" % (files[path], path)
                   for path in sorted(files, key=lambda p: p.encode("utf-8", "surrogateescape")))
    return hashlib.sha256(text.encode("utf-8", "surrogateescape")).hexdigest()


def guarded_preview(binaries, options, work):
    """The sample and its preview. APPDATA is relative to the work folder, so
    that the order versions (which hash the path) do not depend on where this
    runs. The preview must leave the installation as it was."""
    sample = os.path.join(work, "sample")
    make_sample(binaries, options, sample)
    files = tree_files(sample)
    config = os.path.join(work, "config.ini")
    write_config(config, "127.0.0.1:9")
    env = program_env(work, os.path.join("sample", "appdata"), os.path.join(sample, "user.reg"), config)
    checked(run([binaries.program, "--preview", "preview"], env=env, cwd=work, timed_stderr=True), "the preview")
    after = tree_files(sample)
    changed = sorted(p for p in set(files) | set(after) if files.get(p) != after.get(p))
    if changed:
        raise Failure("the preview changed the installation: %s%s"
                      % (", ".join(changed[:10]), " and %d more" % (len(changed) - 10) if len(changed) > 10 else ""))
    documents = {}
    for kind in KINDS:
        path = os.path.join(work, "preview", kind + ".xml")
        check_document(path, kind)
        documents[kind] = (sha256_file(path), os.path.getsize(path))
    return tree_digest(files), documents


def read_checksums(path):
    options = None
    sample = None
    documents = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, _, value = line.partition(":")
            if name == "sample-options":
                options = value.split()
            elif name == "sample-sha256":
                sample = value.strip()
            else:
                digest, size, document = line.split()
                documents[document[: -len(".xml")]] = (digest, int(size))
    if options is None or sample is None or sorted(documents) != sorted(KINDS):
        raise Failure("%s: sample-options, sample-sha256 and a line per document expected" % path)
    return options, sample, documents


def record(args, binaries):
    options = sample_options(args) or ["--customers", "60", "--orders", "100", "--vendors", "60", "--products", "60"]
    with tempfile.TemporaryDirectory(prefix="nv-guard.") as work:
        sample, documents = guarded_preview(binaries, options, work)
    with open(args.record, "w", encoding="utf-8") as f:
        f.write("# The preview documents of one sample as recorded from a build that was known to\n"
                "# be right: SHA-256, size in bytes, document. The program runs in the sample's\n"
                "# parent folder with APPDATA=sample/appdata, so that the order versions do not\n"
                "# depend on where it runs. nv_preview_guard.py --check compares a build with them;\n"
                "# nv_preview_guard.py --record writes this file anew.\n")
        f.write("sample-options: %s\n" % " ".join(options))
        f.write("sample-sha256: %s\n" % sample)
        for kind in KINDS:
            f.write("%s %d %s.xml\n" % (documents[kind][0], documents[kind][1], kind))
    print("recorded %s" % args.record)


def guard(args, binaries):
    options, recorded_sample, recorded = read_checksums(args.check)
    work = tempfile.mkdtemp(prefix="nv-guard.")
    try:
        sample, documents = guarded_preview(binaries, options, work)
        if sample != recorded_sample:
            raise Failure("nivora-make-sample %s no longer writes the sample these checksums were recorded on "
                          "(its digest is %s, recorded %s): the sample generator's output changed, so the documents "
                          "cannot be compared. If that change is meant, record the checksums anew on a build whose "
                          "documents are known to be right (nv_preview_guard.py --build DIR --record %s)."
                          % (" ".join(options), sample, recorded_sample, args.check))
        wrong = [kind for kind in KINDS if documents[kind] != recorded[kind]]
        for kind in KINDS:
            print("%-10s %s %9d bytes  %s" % (kind, documents[kind][0], documents[kind][1],
                                              "differs" if kind in wrong else "as recorded"))
            if kind in wrong:
                print("%-10s %s %9d bytes  recorded" % ("", recorded[kind][0], recorded[kind][1]))
        if wrong:
            kept = tempfile.mkdtemp(prefix="nv-guard-documents.")
            for kind in wrong:
                shutil.copy(os.path.join(work, "preview", kind + ".xml"), kept)
            raise Failure("the preview documents %s are no longer byte for byte those recorded in %s; this build's "
                          "are kept in %s (APPDATA=sample/appdata, relative, run in the sample's parent folder)"
                          % (", ".join(wrong), args.check, kept))
        print("every preview document is byte for byte as recorded")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="build folder with the program and nivora-make-sample")
    for name in ("customers", "orders", "vendors", "products", "inventories"):
        parser.add_argument("--" + name, type=int, help="sample size for --record (nivora-make-sample --%s)" % name)
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--check", metavar="FILE", help="compare the preview documents with the checksums in FILE")
    what.add_argument("--record", metavar="FILE", help="write the preview checksums of this build to FILE")
    args = parser.parse_args()
    try:
        binaries = Binaries(os.path.abspath(args.build))
        if args.check:
            guard(args, binaries)
        else:
            record(args, binaries)
    except Failure as failure:
        print("nv_preview_guard: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
