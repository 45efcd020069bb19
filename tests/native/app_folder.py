"""An application folder for the native end-to-end tests: a copy of the built
launcher in a temporary folder, its jars and runtime beside it, a registry
stand-in of its own, and runs with a controlled environment.

The scripts that use it call configure() with the launcher, the runtime and
the folder of fixture jars first.
"""
import os
import re
import shutil
import subprocess

LAUNCHER = RUNTIME = JARS = None
TIMEOUT = 120
# A sanitizer build keeps its settings in the launcher's environment.
SANITIZER_VARIABLES = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")
# The folders whose subfolders the native launcher takes for runtime homes
# (default-java among them), as its build's table lists them. The launcher
# runs where they are empty (see without_system_runtimes), so the machine's
# own runtimes play no part in a test and nothing is written below /usr.
SYSTEM_RUNTIME_FOLDERS = ("/usr/lib/jvm", "/usr/lib64/jvm", "/usr/java", "/usr/local/java", "/opt/java")
# By absolute names: the launcher's PATH is the test's.
_UNSHARE, _MOUNT, _SH = (shutil.which(tool) or tool for tool in ("unshare", "mount", "sh"))
_HIDE_SCRIPT = "".join('if [ -d %s ]; then %s -t tmpfs none %s || exit 97; fi; ' % (f, _MOUNT, f)
                       for f in SYSTEM_RUNTIME_FOLDERS) + 'exec "$@"'
_HIDE_PREFIX = [_UNSHARE, "--mount", "--propagation", "private", _SH, "-c", _HIDE_SCRIPT, "sh"]
_can_hide = None


def can_hide_system_runtimes():
    """Whether commands can run in a private mount namespace (root and
    unshare(1)), where an empty tmpfs covers each system runtime folder."""
    global _can_hide
    if _can_hide is None:
        _can_hide = (os.geteuid() == 0 and os.path.isabs(_UNSHARE) and
                     subprocess.run(_HIDE_PREFIX + ["/bin/true"], capture_output=True).returncode == 0)
    return _can_hide


def without_system_runtimes(command):
    """command, run where the system runtime folders are empty when that can
    be arranged; else command as it is."""
    return _HIDE_PREFIX + list(command) if can_hide_system_runtimes() else list(command)


def require_no_default_runtime(test):
    """Skips a test (or subtest) that needs the launcher to find no runtime at
    all, on a machine whose runtime folders the launcher would find a runtime
    in and that cannot be hidden from it."""
    if can_hide_system_runtimes():
        return
    for folder in SYSTEM_RUNTIME_FOLDERS:
        if os.path.isdir(folder) and os.listdir(folder):
            test.skipTest(folder + " holds runtimes the launcher would use, and cannot be hidden without root")


# With QUENLET_TEST_TRACE set, every run writes a launch trace, and the trace
# is checked to be whole lines of printable text.
TRACE_EVERY_RUN = bool(os.environ.get("QUENLET_TEST_TRACE"))
TRACE_LINE = re.compile(rb"[0-9]+ [\x20-\x7e]*")


def check_trace(path):
    """The lines of a launch trace; raises AssertionError when it is missing,
    ends inside a line or holds a line that is not stamped printable text."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.endswith(b"\n"):
        raise AssertionError("trace %s is empty or ends inside a line" % path)
    lines = data[:-1].split(b"\n")
    for line in lines:
        if not TRACE_LINE.fullmatch(line):
            raise AssertionError("trace line not stamped printable text: %r" % line[:300])
    return [line.decode("ascii") for line in lines]


def configure(argv):
    """Takes LAUNCHER RUNTIME JAR_FOLDER from the front of argv (removing them)
    and returns them as absolute paths."""
    global LAUNCHER, RUNTIME, JARS
    LAUNCHER, RUNTIME, JARS = (os.path.abspath(p) for p in argv[1:4])
    del argv[1:4]
    return LAUNCHER, RUNTIME, JARS


class App:
    """The launcher in folder (root/app unless given), its registry stand-in
    in root/registry, and the report the test application writes."""

    def __init__(self, root, folder=None):
        self.root = root
        self.folder = folder or os.path.join(root, "app")
        os.makedirs(self.folder, exist_ok=True)
        self.exe = os.path.join(self.folder, "quenlet")
        shutil.copy2(LAUNCHER, self.exe)
        self.registry = os.path.join(root, "registry")
        os.makedirs(self.registry, exist_ok=True)
        self.report = os.path.join(root, "report.txt")

    def bundle_runtime(self):
        os.symlink(RUNTIME, os.path.join(self.folder, "jre"))

    def add_jar(self, folder, fixture="good", name=None):
        """Copies a fixture jar into a subfolder; returns its path."""
        target = os.path.join(self.folder, folder)
        os.makedirs(target, exist_ok=True)
        path = os.path.join(target, name or fixture + ".jar")
        shutil.copy(os.path.join(JARS, fixture + ".jar"), path)
        return path

    def set_value(self, key, name, data):
        """A registry value of those bytes; with data None, a key in its place."""
        folder = os.path.join(self.registry, *key.split("\\"))
        os.makedirs(folder, exist_ok=True)
        if data is None:
            os.makedirs(os.path.join(folder, name), exist_ok=True)
            return
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    def environment(self, java_home=None, path=None, extra_env=None):
        """The launcher's whole environment: nothing of the test's but the
        sanitizer settings. PATH is path when given, else a folder with no
        java in it, so that the machine's java is not found."""
        env = {"PATH": path or os.path.join(self.root, "no-java"), "QUENLET_REGISTRY": self.registry,
               "QUENLET_REPORT": self.report,
               "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        if java_home is not None:
            env["JAVA_HOME"] = java_home
        env.update({k: v for k, v in os.environ.items() if k in SANITIZER_VARIABLES})
        env.update(extra_env or {})
        return env

    def run(self, *args, java_home=None, path=None, extra_env=None, stderr=subprocess.PIPE, pass_fds=()):
        env = self.environment(java_home, path, extra_env)
        trace = None
        if TRACE_EVERY_RUN and "QUENLET_TRACE" not in env:
            trace = env["QUENLET_TRACE"] = os.path.join(self.root, "trace.txt")
            if os.path.exists(trace):
                os.remove(trace)
        if os.path.exists(self.report):
            os.remove(self.report)
        result = subprocess.run(without_system_runtimes([self.exe, *args]), env=env, cwd=self.root, stdout=subprocess.PIPE, stderr=stderr,
                                pass_fds=pass_fds, timeout=TIMEOUT)
        if trace is not None:
            check_trace(trace)
        return result

    def read_report(self):
        """The test application's report: "arg" as a list, the rest by key."""
        report = {"arg": []}
        with open(self.report, encoding="utf-8") as f:
            for line in f.read().splitlines():
                key, _, value = line.partition("=")
                if key == "arg":
                    report["arg"].append(value)
                else:
                    report[key] = value
        return report
