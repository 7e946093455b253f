"""What the benchmark and the preview guard share: running a child and
measuring it, the sample installation, the program's environment and the
reference server."""
import hashlib
import http.client
import os
import re
import shutil
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
KINDS = ["templates", "extart", "inventory", "archive"]
SERVER_PATH = "/index.php/migration"


class Failure(Exception):
    pass


# ---------------------------------------------------------------------------
# Running a child and measuring it


class Run:
    def __init__(self, wall, status, peak_kib, out, lines):
        self.wall = wall
        self.status = status
        self.peak_kib = peak_kib
        self.out = out  # stdout (bytes) when captured
        self.lines = lines  # [(seconds since start, stderr line)] when captured


def run(command, env=None, cwd=None, capture_stdout=False, timed_stderr=False, stdin_path=None):
    """Runs command to its end: wall time and peak RSS (KiB) of the command and
    its descendants. GNU time reports the peak: a child forked from this
    interpreter would count the interpreter's own memory in its peak."""
    fd, peak_file = tempfile.mkstemp(prefix="nv-bench-peak.")
    os.close(fd)
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file] + list(command), env=env, cwd=cwd,
                                 stdin=stdin,
                                 stdout=subprocess.PIPE if capture_stdout else subprocess.DEVNULL,
                                 stderr=subprocess.PIPE if timed_stderr else subprocess.DEVNULL)
        out = b""
        lines = []
        if capture_stdout:
            out = child.stdout.read()
            child.stdout.close()
        if timed_stderr:
            for line in child.stderr:
                lines.append((time.perf_counter() - start, line.decode("utf-8", "replace").rstrip("\n")))
            child.stderr.close()
        status = child.wait()
        wall = time.perf_counter() - start
        with open(peak_file) as f:
            reported = f.read().split()
        if not reported or not reported[-1].isdigit() or int(reported[-1]) <= 0:
            raise Failure("no peak memory reported for %s: %r" % (command[0], reported))
        peak = int(reported[-1])
    finally:
        os.unlink(peak_file)
        if stdin_path:
            stdin.close()
    return Run(wall, status, peak, out, lines)


def checked(result, what):
    if result.status != 0:
        tail = "\n".join(line for _, line in result.lines[-15:])
        raise Failure("%s ended with exit code %d\n%s" % (what, result.status, tail))
    return result


def sha256_file(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for piece in iter(lambda: f.read(1 << 20), b""):
            digest.update(piece)
    return digest.hexdigest()


def folder_size(paths):
    return sum(os.path.getsize(p) for p in paths)


# ---------------------------------------------------------------------------
# Sample, configuration, environment


class Binaries:
    def __init__(self, build):
        self.program = os.path.join(build, "app", "nivora-migration")
        self.server = os.path.join(build, "server", "nivora-migration-server")
        self.make_sample = os.path.join(build, "tools", "sample", "nivora-make-sample")
        # The bare-work reference of the database jobs (this build's only, not a baseline's).
        self.stepper = os.path.join(build, "tests", "bench", "nv_select_stepper")
        for binary in (self.program, self.server, self.make_sample):
            if not os.access(binary, os.X_OK):
                raise Failure("%s is missing: build it first" % binary)


def sample_options(args):
    options = []
    for name in ("customers", "orders", "vendors", "products", "inventories"):
        value = getattr(args, name)
        if value is not None:
            options += ["--" + name, str(value)]
    return options


def make_sample(binaries, options, folder):
    result = run([binaries.make_sample] + options + [folder], capture_stdout=True)
    checked(result, "nivora-make-sample")
    values = dict(line.split("=", 1) for line in result.out.decode().splitlines() if "=" in line)
    return values["APPDATA"], values["NIVORA_REGISTRY"]


def write_config(path, host):
    with open(os.path.join(SOURCE, "edition", "config.ini.in"), encoding="utf-8") as f:
        text = f.read()
    text = text.replace("@NV_SERVER_SCHEME@", "http").replace("@NV_SERVER_HOST@", host)
    text = re.sub(r"(?m)^modules=.*$", "modules=" + ",".join(KINDS), text)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    match = re.search(r"(?m)^modname=(.*)$", text)
    return match.group(1).strip()


def program_env(work, appdata, registry, config):
    env = {k: v for k, v in os.environ.items()
           if k.lower() not in ("http_proxy", "https_proxy", "all_proxy", "no_proxy")
           and k not in ("NIVORA_DIALUP_COMMAND", "NIVORA_HANGUP_COMMAND", "NIVORA_PASSWORD")}
    for folder in ("wine", "runtime", "tmp"):
        os.makedirs(os.path.join(work, folder), mode=0o700, exist_ok=True)
    env.update({
        "APPDATA": appdata,
        "NIVORA_REGISTRY": registry,
        "NIVORA_MIGRATION_CONFIG": config,
        "WINEPREFIX": os.path.join(work, "wine"),
        # Own instance folder and executable name: nothing else running here
        # can make the start-up guard refuse.
        "XDG_RUNTIME_DIR": os.path.join(work, "runtime"),
        "NIVORA_OFFLINE_EXE": "nv-bench-offline-app.exe",
        "TMPDIR": os.path.join(work, "tmp"),
        "QT_QPA_PLATFORM": "offscreen",
        # The progress lines that time the upload are read in German.
        "LANGUAGE": "de",
    })
    return env


# ---------------------------------------------------------------------------
# The reference server


class Server:
    def __init__(self, binaries, work, name, options=()):
        self.folder = os.path.join(work, name)
        os.makedirs(self.folder)
        self.store = os.path.join(self.folder, "store")
        self.accounts = os.path.join(self.folder, "accounts")
        self.password_file = os.path.join(self.folder, "password")
        self.password = hashlib.sha256(os.urandom(16)).hexdigest()[:24]
        with open(self.password_file, "w") as f:
            f.write(self.password + "\n")
        add = subprocess.run([binaries.server, "--add-account", self.accounts, "bench"],
                             input=(self.password + "\n").encode(), capture_output=True)
        if add.returncode != 0:
            raise Failure("the server cannot add the account: %s" % add.stderr.decode())
        self.out = open(os.path.join(self.folder, "server.out"), "w+")
        self.err = open(os.path.join(self.folder, "server.err"), "w+")
        self.process = subprocess.Popen(
            [binaries.server, "--accounts", self.accounts, "--port", "0", "--store", self.store] + list(options),
            stdout=self.out, stderr=self.err)
        self.port = None
        for _ in range(200):
            self.out.seek(0)
            first = self.out.readline().strip()
            if first.isdigit():
                self.port = int(first)
                break
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        if self.port is None:
            self.err.seek(0)
            raise Failure("the reference server did not start: %s" % self.err.read())

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.out.close()
        self.err.close()

    def memory_kib(self):
        values = {}
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                name, _, rest = line.partition(":")
                if name in ("VmRSS", "VmHWM"):
                    values[name] = int(rest.split()[0])
        return values

    def login_document(self):
        return ('<?xml version="1.0" encoding="ISO-8859-1" ?>\r\n<login version="1.0">\r\n'
                '  <client_info>\r\n    <version>1.0.0.0</version>\r\n  </client_info>\r\n'
                '  <account>\r\n    <user>bench</user>\r\n    <password>%s</password>\r\n'
                '  </account>\r\n</login>' % self.password).encode("latin-1")

    def post(self, connection, target, body, close=False):
        headers = {"Content-Type": "text/xml"}
        if close:
            headers["Connection"] = "close"
        connection.request("POST", target, body=body, headers=headers)
        answer = connection.getresponse()
        data = answer.read()
        if answer.status != 200:
            raise Failure("POST %s: status %d" % (target, answer.status))
        return data

    def login(self, connection=None):
        own = connection is None
        if own:
            connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        try:
            answer = self.post(connection, SERVER_PATH, self.login_document(), close=own)
        finally:
            if own:
                connection.close()
        match = re.search(rb"<session-id>([0-9a-f]{32})</session-id>", answer)
        if not match:
            raise Failure("login refused: %r" % answer[:200])
        return match.group(1).decode()

    def sessions(self):
        if not os.path.isdir(self.store):
            return set()
        return {n for n in os.listdir(self.store) if os.path.isdir(os.path.join(self.store, n))}

    def stored(self, session, kind):
        return os.path.join(self.store, session, "%s-1.xml" % kind)

    def forget(self, session):
        shutil.rmtree(os.path.join(self.store, session), ignore_errors=True)


def with_authkey(document, session):
    marker = b"<authkey></authkey>"
    if document.count(marker) != 1:
        raise Failure("the preview document has no single empty authkey")
    return document.replace(marker, b"<authkey>" + session.encode() + b"</authkey>")


def check_document(path, kind):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b'<?xml version="1.0" encoding="ISO-8859-1" ?>\r\n<%s version="1.0">\r\n' % kind.encode()):
        raise Failure("%s does not start with the %s envelope" % (path, kind))
    if not re.search(rb"</%s>(\r\n)?$" % kind.encode(), data[-32:]):
        raise Failure("%s does not end with </%s>" % (path, kind))
    return data
