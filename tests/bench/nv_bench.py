#!/usr/bin/env python3
"""Benchmark of the data kinds, side by side with the tools a user would script
the same work with. It prints figures and never judges a time: the goals are
printed beside the ratios, met or missed, and the exit code says only whether
every run worked and every output was sane.

    nv_bench.py --build DIR [sample options] [--repeat N] [--warmup N] ...

On a sample installation made with nivora-make-sample it runs, for each data
kind, the preview (nivora-migration --preview) and the upload (--batch, to the
reference server on loopback), and the peers on the same data:

    templates  python3 with xml.etree (peer_templates.py)
    extart     sqlite3 with one join (peer_extart.sh)
    inventory  sqlite3 attaching each customer database (peer_inventory.sh)
    archive    unzip -p, md5sum and zip, once deflating every entry again and
               once copying them with zip -U (peer_archive.sh); python3 with
               zipfile and xml.etree (peer_archive.py)
    upload     curl posting the same document to the same server

and, beside them, the bare work each kind must do, without which no
program could write its document ("bare:" rows):

    templates  cat of the inputs
    extart     nv_select_stepper (built with the benchmarks) stepping the
               job's SELECTs on the same database, touching every value
    inventory  the same for each customer's storage locations and inventories
    archive    python3 zlib inflating each entry and hashing it with MD5

Then the start-up: --version, and the preview of an installation with one
customer and no data.

Per step: the median wall time of the whole process ("seconds"; for the
program also "job s", from the start of its data job to its end, without
start-up and login), the throughput (MB/s of the input; of the document for
uploads), the peak resident memory of the process and, for a peer, the ratio
program/peer (the median of the ratios of runs made one after the other; for
the upload the ratio of the throughputs). The program's upload ("sending") is
the phase from the start of its data job's transfer to its end. The reference
server part measures logins with and without keep-alive, its memory over
repeated large uploads and, with wrk installed, logins from 64 keep-alive
connections and the memory over them.

With --baseline DIR the program of another build (the one before a change)
runs beside this one's in every repetition, its preview and its upload right
after this one's: its rows give the time ratio this build/baseline, and its
documents must be byte for byte this build's.

Sanity checks, each run: every command succeeds; the preview documents are
the same in every run; the server stores exactly the previewed document (with
the session's authkey) from the program and from curl; each peer found as many
items as the document holds (and the python3 archive peer the same order
versions).
"""
import argparse
import http.client
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache folder in the source tree
from benchsupport import (HERE, KINDS, SERVER_PATH, Binaries, Failure, Server, check_document, checked,
                          folder_size, make_sample, program_env, run, sample_options, with_authkey, write_config)

MIB = 1024 * 1024
MB = 1000 * 1000
PREVIEW_RSS_GOAL_MIB = 40


# ---------------------------------------------------------------------------
# Documents and what the peers report


def count_lines(data, prefix):
    return len(re.findall(rb"(?m)^ *" + re.escape(prefix), data))


def peer_counts(out):
    """ "name N name M" from a peer's first line."""
    words = out.decode("utf-8", "replace").split("\n", 1)[0].split()
    return {words[i]: int(words[i + 1]) for i in range(0, len(words) - 1, 2)}


def expect_counts(peer, got, wanted):
    for name, value in wanted.items():
        if got.get(name) != value:
            raise Failure("the %s peer found %s %s, the document holds %d: the peer no longer does the same work"
                          % (peer, got.get(name), name, value))


def document_counts(kind, data):
    if kind == "templates":
        return {"templates": count_lines(data, b"<template name="), "ordersets": count_lines(data, b"<orderset ")}
    if kind == "extart":
        return {"products": count_lines(data, b"<product id=")}
    if kind == "inventory":
        return {"storlocs": count_lines(data, b"<storloc "), "sets": count_lines(data, b"<set>")}
    return {"orders": count_lines(data, b"<order name="), "ordersets": count_lines(data, b"<orderset ")}


def order_versions(data):
    pattern = rb'<order name="[^"]*" customer="[^"]*" ver="([0-9a-f]{32})">'
    return sorted(m.decode("ascii") for m in re.findall(pattern, data))


# ---------------------------------------------------------------------------
# The benchmark


def kind_inputs(installation, kind):
    cid = os.path.join(installation, "CID")
    customers = [os.path.join(cid, c) for c in sorted(os.listdir(cid))] if os.path.isdir(cid) else []
    if kind == "templates":
        return [os.path.join(c, "templates", n) for c in customers if os.path.isdir(os.path.join(c, "templates"))
                for n in os.listdir(os.path.join(c, "templates")) if n.endswith(".nvtmpl")]
    if kind == "extart":
        return [os.path.join(installation, "CommonData", "nivora.db")]
    if kind == "inventory":
        return [os.path.join(c, "nivora.db") for c in customers if os.path.isfile(os.path.join(c, "nivora.db"))]
    return [os.path.join(c, l + "_orders.hs2") for c in customers for l in ("de", "fr")
            if os.path.isfile(os.path.join(c, l + "_orders.hs2"))]


class Step:
    def __init__(self, kind, name, basis_bytes, peer_of=None, goal=None, throughput_ratio=False):
        self.kind = kind
        self.name = name
        self.basis_bytes = basis_bytes
        self.peer_of = peer_of  # the program's step this peer is compared with
        self.goal = goal  # (text, predicate on the ratio)
        self.throughput_ratio = throughput_ratio
        self.seconds = []
        self.job_seconds = []  # the program's: from its data job's start to its end
        self.peaks = []
        self.ratios = []

    def median(self):
        return statistics.median(self.seconds)


# What the program prints when its transfer begins, after the document is written.
SENDING = re.compile(r"\s*(Suche Server\.\.\.|Kontaktiere Server\.\.\.|Sende Daten an den Server\.\.\.|\d+ %)")


def job_start(result):
    """When the data job (the last job of a run) began."""
    starts = [at for at, line in result.lines if line.startswith("== ")]
    if not starts:
        raise Failure("the program printed no job:\n" + "\n".join(line for _, line in result.lines))
    return starts[-1]


def upload_phase(result):
    """Seconds from the start of the data job's transfer to the program's end."""
    last_job = max((i for i, (_, line) in enumerate(result.lines) if line.startswith("== ")), default=-1)
    for at, line in result.lines[last_job + 1:]:
        if SENDING.fullmatch(line):
            return result.wall - at
    raise Failure("the upload printed no line that its transfer began:\n" + "\n".join(line for _, line in result.lines))


def benchmark(args, binaries, baseline):
    work = args.work or tempfile.mkdtemp(prefix="nv-bench.")
    os.makedirs(work, exist_ok=True)
    server = None
    try:
        options = sample_options(args)
        appdata, registry = make_sample(binaries, options, os.path.join(work, "sample"))
        # The documents of the largest samples are beyond the server's usual limit.
        server = Server(binaries, work, "server", ["--max-body", str(4 << 30)])
        config = os.path.join(work, "config.ini")
        modname = write_config(config, "127.0.0.1:%d" % server.port)
        installation = appdata + "/Nivora/" + modname
        env = program_env(work, appdata, registry, config)
        kinds = args.kinds.split(",") if args.kinds else KINDS
        total_input = sum(folder_size(kind_inputs(installation, k)) for k in KINDS)
        print("sample: %s (inputs %.1f MB); %d run(s) of each step after %d warm-up(s); medians"
              % (" ".join(options) or "(defaults)", total_input / MB, args.repeat, args.warmup))
        print("program: %s" % binaries.program)
        if baseline:
            print("baseline: %s (its rows: program/baseline; its documents must be the same)" % baseline.program)
        print()
        header = "%-10s %-28s %9s %9s %9s %9s  %s" % ("kind", "step", "seconds", "job s", "MB/s", "peak MiB",
                                                       "program/peer")
        print(header)
        print("-" * len(header))
        summary = []
        for kind in kinds:
            summary += bench_kind(args, binaries, baseline, work, env, installation, server, kind)
        summary += bench_startup(args, binaries, baseline, work, server)
        print()
        print_summary(summary)
        if not args.no_server:
            print()
            bench_server(args, binaries, work)
    finally:
        if server:
            server.stop()
        if args.keep:
            print("kept %s" % work)
        elif not args.work:
            shutil.rmtree(work, ignore_errors=True)


def bench_kind(args, binaries, baseline, work, env, installation, server, kind):
    inputs = kind_inputs(installation, kind)
    input_bytes = folder_size(inputs)
    scratch = os.path.join(work, "scratch")
    preview_dir = os.path.join(work, "preview-" + kind)
    python = sys.executable or "python3"
    peers = {
        "templates": [("python3 xml.etree",
                       [python, os.path.join(HERE, "peer_templates.py"), installation, "OUT/out.txt"],
                       ("<= 0.30x", lambda r: r <= 0.3))],
        "extart": [("sqlite3, one join", [os.path.join(HERE, "peer_extart.sh"), installation, "OUT/out.txt"],
                    ("<= 1.50x", lambda r: r <= 1.5))],
        "inventory": [("sqlite3, attach each", [os.path.join(HERE, "peer_inventory.sh"), installation, "OUT/out.txt"],
                       ("<= 2.00x", lambda r: r <= 2.0))],
        "archive": [("unzip -p + md5sum + zip", [os.path.join(HERE, "peer_archive.sh"), installation, "OUT"],
                     ("<= 1.00x", lambda r: r <= 1.0)),
                    ("  the same, zip -U copying", [os.path.join(HERE, "peer_archive.sh"), installation, "OUT", "copy"],
                     None),
                    ("python3 zipfile + etree", [python, os.path.join(HERE, "peer_archive.py"), installation, "OUT"],
                     ("<= 1.00x", lambda r: r <= 1.0))],
    }[kind]

    references = bare_work(args, binaries, work, installation, kind, inputs)
    peers = peers + references
    preview = Step(kind, "preview", input_bytes)
    peer_steps = [Step(kind, name, input_bytes, preview, goal) for name, _, goal in peers]
    upload = Step(kind, "upload (sending)", 0)
    batch = Step(kind, "upload (whole run)", 0)
    curl = Step(kind, "curl, same document", 0, upload, (">= 0.80x", lambda r: r >= 0.8), throughput_ratio=True)
    base_preview = Step(kind, "preview, baseline build", input_bytes)
    base_upload = Step(kind, "upload (sending), baseline", 0)
    reference = None
    counts = None
    versions = None

    def preview_once(program, what):
        shutil.rmtree(preview_dir, ignore_errors=True)
        result = checked(run([program, "--preview", preview_dir, "--kinds", kind], env=env, timed_stderr=True),
                         "the %s preview%s" % (kind, what))
        return result, check_document(os.path.join(preview_dir, kind + ".xml"), kind)

    def upload_once(program, what):
        before = server.sessions()
        sent = checked(run([program, "--batch", "--user", "bench", "--password-file", server.password_file,
                            "--kinds", kind], env=env, timed_stderr=True), "the %s upload%s" % (kind, what))
        sessions = server.sessions() - before
        if len(sessions) != 1:
            raise Failure("the %s upload%s left %d new sessions in the server's store" % (kind, what, len(sessions)))
        session = sessions.pop()
        with open(server.stored(session, kind), "rb") as f:
            if f.read() != with_authkey(reference, session):
                raise Failure("the server stored another %s document%s than the preview wrote" % (kind, what))
        server.forget(session)
        return sent, upload_phase(sent)

    for repetition in range(args.warmup + args.repeat):
        counted = repetition >= args.warmup
        result, document = preview_once(binaries.program, "")
        if reference is None:
            reference = document
            counts = document_counts(kind, document)
            versions = order_versions(document) if kind == "archive" else None
        elif document != reference:
            raise Failure("the %s preview made another document in run %d" % (kind, repetition + 1))
        if counted:
            preview.seconds.append(result.wall)
            preview.job_seconds.append(result.wall - job_start(result))
            preview.peaks.append(result.peak_kib)
        if baseline:
            base, base_document = preview_once(baseline.program, " of the baseline build")
            if base_document != reference:
                raise Failure("the %s preview of the baseline build made another document" % kind)
            if counted:
                base_preview.seconds.append(base.wall)
                base_preview.job_seconds.append(base.wall - job_start(base))
                base_preview.peaks.append(base.peak_kib)
                base_preview.ratios.append(result.wall / base.wall)

        for step, (name, command, _) in zip(peer_steps, peers):
            shutil.rmtree(scratch, ignore_errors=True)
            os.makedirs(scratch)
            stdin_path = None
            if isinstance(command, Reference):
                command, stdin_path = command.command, command.stdin_path
            command = [c.replace("OUT", scratch) if c.startswith("OUT") else c for c in command]
            peer = checked(run(command, capture_stdout=True, stdin_path=stdin_path), "the peer %s" % name)
            got = peer_counts(peer.out)
            if name.startswith(BARE):
                if kind == "archive" and got.get("entries") != counts["orders"]:
                    raise Failure("the bare inflate + md5 read %s entries, the document holds %d orders"
                                  % (got.get("entries"), counts["orders"]))
            elif kind == "archive" and "archives" in got:
                expect_counts(name, got, {"archives": len(inputs)})
            else:
                expect_counts(name, got, counts)
            if versions is not None and "orders" in got:
                lines = peer.out.decode("utf-8", "replace").splitlines()
                peer_versions = sorted(line.rsplit(" ", 1)[1] for line in lines if line.startswith("ver "))
                if peer_versions != versions:
                    raise Failure("the python3 archive peer computed other order versions than the document holds")
            if counted:
                step.seconds.append(peer.wall)
                step.peaks.append(peer.peak_kib)
                step.ratios.append(result.wall / peer.wall)

        # The upload by the program, then the same document by curl.
        sent, phase = upload_once(binaries.program, "")
        if baseline:
            base_sent, base_phase = upload_once(baseline.program, " of the baseline build")
            if counted:
                base_upload.seconds.append(base_phase)
                base_upload.peaks.append(base_sent.peak_kib)
                base_upload.ratios.append(phase / base_phase)

        session = server.login()
        body = with_authkey(reference, session)
        body_file = os.path.join(work, "body.xml")
        with open(body_file, "wb") as f:
            f.write(body)
        answer_file = os.path.join(work, "answer.xml")
        posted = checked(run(["curl", "-sS", "--noproxy", "*", "-o", answer_file, "-H", "Content-Type: text/xml",
                              "-H", "Expect:", "--data-binary", "@" + body_file,
                              "http://127.0.0.1:%d%s/__nvid=%s" % (server.port, SERVER_PATH, session)]),
                         "curl posting the %s document" % kind)
        with open(answer_file, "rb") as f:
            answer = f.read()
        if b"<result" not in answer or (b"<bytes>%d</bytes>" % len(body)) not in answer:
            raise Failure("the server did not take curl's %s document: %r" % (kind, answer[:300]))
        with open(server.stored(session, kind), "rb") as f:
            if f.read() != body:
                raise Failure("the server stored another %s document from curl" % kind)
        server.forget(session)
        if counted:
            upload.seconds.append(phase)
            upload.peaks.append(sent.peak_kib)
            batch.seconds.append(sent.wall)
            batch.job_seconds.append(sent.wall - job_start(sent))
            batch.peaks.append(sent.peak_kib)
            curl.seconds.append(posted.wall)
            curl.peaks.append(posted.peak_kib)
            curl.ratios.append(posted.wall / phase)  # throughput program/curl

    upload.basis_bytes = batch.basis_bytes = curl.basis_bytes = base_upload.basis_bytes = len(reference)
    print("%-10s input %.2f MB in %d file(s), document %.2f MB"
          % (kind, input_bytes / MB, len(inputs), len(reference) / MB))
    with_baseline = [base_preview, base_upload] if baseline else []
    for step in [preview] + with_baseline[:1] + peer_steps + [upload] + with_baseline[1:] + [batch, curl]:
        print_step(step)
    preview_peak = max(preview.peaks) / 1024
    results = [("%s preview peak RSS" % kind, "%.1f MiB" % preview_peak, "<= %d MiB" % PREVIEW_RSS_GOAL_MIB,
                preview_peak <= PREVIEW_RSS_GOAL_MIB)]
    for step in [p for p in peer_steps if p.goal] + [curl]:
        ratio = statistics.median(step.ratios)
        what = "%s upload vs curl (throughput)" % kind if step.throughput_ratio else "%s vs %s" % (kind, step.name)
        results.append((what, "%.2fx" % ratio, step.goal[0], step.goal[1](ratio)))
    return results


BARE = "bare: "


class Reference:
    """A bare-work command whose standard input is a file."""

    def __init__(self, command, stdin_path=None):
        self.command = command
        self.stdin_path = stdin_path


# The statements the database jobs step, written out again for the stepper:
# the benchmark's copy of what migration/uJobExtart.cpp and uJobInventory.cpp ask.
EXTART_SELECTS = [
    "select *, rowid as nv_vendor_row from extvend",
    "select p.*, k.vendor_row as nv_vendor_row from (select v.rowid as vendor_row, a.rowid as product_row"
    " from extvend as v join extart as a on a.vendor = coalesce(cast(v.ID as integer), 0)"
    " order by vendor_row, product_row limit -1) as k cross join extart as p on p.rowid = k.product_row",
]
STORLOC_SELECT = "select * from storageLocation"
INVENTORY_SELECT = (
    "select inventories.rowid as nv_inventory_row, inventories.*, inventoryRecord2.inventory as nv_line_of,"
    " inventoryRecord2.*, ea.*, ea.Name as vendname from inventories left join inventoryRecord2"
    " on inventoryRecord2.inventory = inventories.id left join common.extvend as ea"
    " on ea.ID = inventoryRecord2.inv_vendor order by inventories.rowid, inventoryRecord2.rowid")


def bare_work(args, binaries, work, installation, kind, inputs):
    """The references of the bare work a kind must do: (name, command, goal)."""
    if kind == "templates":
        listing = os.path.join(work, "templates.list")
        with open(listing, "wb") as f:
            f.write(b"".join(os.fsencode(p) + b"\0" for p in inputs))
        return [(BARE + "cat of the inputs", Reference(["sh", "-c", 'xargs -0 -r cat -- >/dev/null'], listing),
                 ("<= 1.20x", lambda r: r <= 1.2))]
    if kind == "archive":
        python = sys.executable or "python3"
        return [(BARE + "inflate + md5 (zlib)", [python, os.path.join(HERE, "bare_archive.py"), installation],
                 ("<= 1.50x", lambda r: r <= 1.5))]
    if not os.access(binaries.stepper, os.X_OK):
        raise Failure("%s is missing: build it first" % binaries.stepper)
    script = os.path.join(work, kind + ".steps")
    common = os.path.join(installation, "CommonData", "nivora.db")
    lines = []
    if kind == "extart":
        lines = ["open " + common] + ["select " + sql for sql in EXTART_SELECTS]
        products = (args.vendors or 3) * (args.products or 4)
        goal = ("<= 1.50x", lambda r: r <= 1.5) if products >= 100000 else ("<= 2.00x", lambda r: r <= 2.0)
    else:
        for database in inputs:
            lines += ["open " + database, "attach %s common" % common, "select " + STORLOC_SELECT,
                      "select " + INVENTORY_SELECT]
        goal = ("<= 1.30x", lambda r: r <= 1.3)
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return [(BARE + "C SELECT stepper", Reference([binaries.stepper], script), goal)]


def bench_startup(args, binaries, baseline, work, server):
    """--version, and the preview of every kind of an installation with one
    customer and no data: what the start costs before any work."""
    appdata, registry = make_sample(binaries, ["--customers", "1", "--orders", "0", "--vendors", "0", "--products",
                                               "0", "--inventories", "0"], os.path.join(work, "sample-start"))
    config = os.path.join(work, "config-start.ini")
    write_config(config, "127.0.0.1:%d" % server.port)
    env = program_env(work, appdata, registry, config)
    preview_dir = os.path.join(work, "preview-start")
    builds = [("", binaries)] + ([(", baseline build", baseline)] if baseline else [])
    steps = {}
    for name, command in (("--version", ["--version"]), ("--preview, 1 customer", ["--preview", preview_dir])):
        for label, build in builds:
            steps[(name, label)] = Step("start-up", name + label, 0)
    for repetition in range(args.warmup + max(args.repeat, 5)):
        for name, command in (("--version", ["--version"]), ("--preview, 1 customer", ["--preview", preview_dir])):
            walls = []
            for label, build in builds:
                shutil.rmtree(preview_dir, ignore_errors=True)
                result = checked(run([build.program] + command, env=env), "the program's %s" % name)
                walls.append(result.wall)
                if repetition >= args.warmup:
                    steps[(name, label)].seconds.append(result.wall)
                    steps[(name, label)].peaks.append(result.peak_kib)
            if baseline and repetition >= args.warmup:
                steps[(name, ", baseline build")].ratios.append(walls[0] / walls[1])
    print("start-up")
    for step in steps.values():
        print_step(step)
    version = steps[("--version", "")].median()
    preview = steps[("--preview, 1 customer", "")].median()
    return [("--version", "%.1f ms" % (version * 1000), "<= 10 ms", version <= 0.010),
            ("--preview of 1 customer, no data", "%.1f ms" % (preview * 1000), "<= 15 ms", preview <= 0.015)]


def print_step(step):
    seconds = step.median()
    rate = step.basis_bytes / MB / seconds if seconds > 0 and step.basis_bytes else 0
    ratio = ""
    if step.ratios:
        ratio = "%.2fx%s" % (statistics.median(step.ratios), " (throughput)" if step.throughput_ratio else "")
    spread = ""
    if len(step.seconds) > 1:
        spread = "  [%.3f..%.3f]" % (min(step.seconds), max(step.seconds))
    job = "%9.3f" % statistics.median(step.job_seconds) if step.job_seconds else ""
    print("%-10s %-28s %9.3f %9s %9.1f %9.1f  %s%s"
          % ("", step.name, seconds, job, rate, max(step.peaks) / 1024, ratio, spread))


def print_summary(results):
    print("goals (printed, not enforced):")
    for what, value, goal, met in results:
        print("  %-44s %10s  goal %-10s %s" % (what, value, goal, "met" if met else "MISSED"))


# ---------------------------------------------------------------------------
# The reference server alone


def bench_server(args, binaries, work):
    server = Server(binaries, work, "server-alone")
    try:
        login = server.login_document()
        keep_alive = []
        close = []
        for _ in range(max(1, args.repeat)):
            connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
            start = time.perf_counter()
            for _ in range(args.logins):
                server.post(connection, SERVER_PATH, login)
            keep_alive.append(args.logins / (time.perf_counter() - start))
            connection.close()
            start = time.perf_counter()
            for _ in range(args.logins):
                connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
                server.post(connection, SERVER_PATH, login, close=True)
                connection.close()
            close.append(args.logins / (time.perf_counter() - start))
        ka, cl = statistics.median(keep_alive), statistics.median(close)
        print("reference server")
        print("  %d logins: keep-alive %.0f/s, Connection: close %.0f/s: keep-alive/close %.2fx  goal >= 1.00x %s"
              % (args.logins, ka, cl, ka / cl, "met" if ka >= cl else "MISSED"))

        session = server.login()
        body = upload_body(session, int(args.server_upload_mb * MB))
        idle = server.memory_kib()
        rss = []
        peaks = []
        for _ in range(args.server_uploads):
            connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=300)
            answer = server.post(connection, SERVER_PATH + "/__nvid=" + session, body, close=True)
            connection.close()
            if b"<result" not in answer:
                raise Failure("the server refused the large upload: %r" % answer[:300])
            memory = server.memory_kib()
            rss.append(memory["VmRSS"] / 1024)
            peaks.append(memory["VmHWM"] / 1024)
            server.forget(session)
            os.makedirs(os.path.join(server.store, session), exist_ok=True)
        body_mib = len(body) / MIB
        peak = peaks[0]
        growth = rss[-1] - rss[0]
        print("  upload of %.1f MiB, %d times: idle %.1f MiB; peak after the first %.1f MiB (%.2fx the body)"
              "  goal <= 2.00x %s" % (body_mib, len(rss), idle["VmRSS"] / 1024, peak, peak / body_mib,
                                      "met" if peak <= 2 * body_mib else "MISSED"))
        print("  resident after each: %s MiB; peak at the end %.1f MiB; growth from the first to the last %.1f MiB"
              "  goal flat %s" % (" ".join("%.0f" % r for r in rss), peaks[-1], growth,
                                  "met" if growth <= 0.1 * body_mib else "MISSED"))
    finally:
        server.stop()
    if args.wrk_logins > 0:
        bench_server_wrk(args, binaries, work)


WRK_SCRIPT = """wrk.method = "POST"
wrk.headers["Content-Type"] = "text/xml"
wrk.body = io.open("%s", "rb"):read()
"""


def bench_server_wrk(args, binaries, work):
    """Logins from 64 keep-alive connections (wrk) until --wrk-logins are done,
    the server's resident memory after each round. Sessions live 2 s here, so
    that a flat memory shows that the expired ones are forgotten."""
    if not shutil.which("wrk"):
        print("  wrk is not installed: no figure for 64 keep-alive connections")
        return
    server = Server(binaries, work, "server-wrk", ["--session-ttl", "2"])
    try:
        body = os.path.join(work, "login.xml")
        with open(body, "wb") as f:
            f.write(server.login_document())
        script = os.path.join(work, "login.lua")
        with open(script, "w") as f:
            f.write(WRK_SCRIPT % body)
        done = 0
        seconds = 0.0
        rss = []
        while done < args.wrk_logins:
            result = checked(run(["wrk", "-t", "4", "-c", "64", "-d", "3s", "-s", script,
                                  "http://127.0.0.1:%d%s" % (server.port, SERVER_PATH)], capture_stdout=True),
                             "wrk")
            text = result.out.decode("utf-8", "replace")
            requests = re.search(r"(\d+) requests in ([\d.]+)(m?s)", text)
            if not requests or "Non-2xx" in text or "Socket errors" in text:
                raise Failure("wrk's logins did not all succeed:\n" + text)
            done += int(requests.group(1))
            seconds += float(requests.group(2)) / (1000 if requests.group(3) == "ms" else 1)
            rss.append(server.memory_kib()["VmRSS"] / 1024)
        rate = done / seconds
        growth = rss[-1] - rss[0]
        print("  wrk, 64 keep-alive connections, sessions of 2 s: %d logins at %.0f/s  goal >= 20000/s %s"
              % (done, rate, "met" if rate >= 20000 else "MISSED"))
        print("  resident after each round of 3 s: %s MiB; growth from the first to the last %.1f MiB  goal flat %s"
              % (" ".join("%.0f" % r for r in rss), growth, "met" if growth <= 0.2 * rss[0] else "MISSED"))
    finally:
        server.stop()


def upload_body(session, size):
    """An archive document of about size bytes: orders of ten article lines."""
    head = ('<?xml version="1.0" encoding="ISO-8859-1" ?>\r\n<archive version="1.0">\r\n  <client_info>\r\n'
            '    <version>1.0.0.0</version>\r\n    <authkey>%s</authkey>\r\n  </client_info>\r\n  <entries>\r\n'
            % session).encode()
    order = ['    <order name="Bestellung_%06d.xml" customer="10001" ver="0123456789abcdef0123456789abcdef">']
    for line in range(10):
        order += ['      <orderset key="1000%02d" quantity="2" foreign="false">' % line,
                  '        <artnrh>1000%02d</artnrh>' % line,
                  '        <descr>Weizenmehl Type 550, 25 kg &amp; Zubeh\xf6r</descr>',
                  '        <price>18.90</price>',
                  '      </orderset>']
    order.append('    </order>')
    block = ("\r\n".join(order) + "\r\n").encode("latin-1")
    parts = [head]
    total = len(head)
    number = 0
    while total < size:
        piece = block.replace(b"%06d", b"%06d" % number)
        parts.append(piece)
        total += len(piece)
        number += 1
    parts.append(b"  </entries>\r\n</archive>")
    return b"".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True,
                        help="build folder with the program, the server and nivora-make-sample")
    for name in ("customers", "orders", "vendors", "products", "inventories"):
        parser.add_argument("--" + name, type=int, help="sample size (nivora-make-sample --%s)" % name)
    parser.add_argument("--kinds", help="comma-separated data kinds (default: all)")
    parser.add_argument("--baseline", metavar="DIR",
                        help="another build whose program runs beside this one's, one after the other")
    parser.add_argument("--repeat", type=int, default=3, help="counted runs of each step (3)")
    parser.add_argument("--warmup", type=int, default=1, help="runs not counted, first (1)")
    parser.add_argument("--logins", type=int, default=500, help="logins per measurement of the server (500)")
    parser.add_argument("--server-upload-mb", type=float, default=50, help="size of the server's large upload (50)")
    parser.add_argument("--server-uploads", type=int, default=10, help="how many large uploads in a row (10)")
    parser.add_argument("--wrk-logins", type=int, default=300000,
                        help="logins from 64 keep-alive connections with wrk, when installed (300000; 0: none)")
    parser.add_argument("--no-server", action="store_true", help="leave out the reference server's own figures")
    parser.add_argument("--work", help="work folder (default: a temporary one, removed at the end)")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    if args.repeat < 1 or args.warmup < 0:
        parser.error("--repeat must be at least 1 and --warmup at least 0")
    try:
        binaries = Binaries(os.path.abspath(args.build))
        baseline = Binaries(os.path.abspath(args.baseline)) if args.baseline else None
        benchmark(args, binaries, baseline)
    except Failure as failure:
        print("nv_bench: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
