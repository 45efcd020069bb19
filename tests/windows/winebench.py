"""The Wine test bench: runs the Windows test executables in the test run's
private prefix, headless, from a neutral folder, with every run bounded in
time; lays out application folders; writes the prefix's registry.

Configured by the environment that tests/windows/CMakeLists.txt sets:
QUENLET_WINEPREFIX, QUENLET_WINE (the loader of the prefix's architecture, so
that regedit writes the registry view our executables read), QUENLET_WINE_ARCH,
QUENLET_WORK (scratch space in the build folder), QUENLET_WINE_LANG (the
locale, C.UTF-8 when unset) and the paths of the built stub DLLs, probe and
driver.
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import relay

PREFIX = os.environ.get("QUENLET_WINEPREFIX", "")
WINE = os.environ.get("QUENLET_WINE", "")
ARCH = os.environ.get("QUENLET_WINE_ARCH", "")
WORK = os.environ.get("QUENLET_WORK", "")
STUB_JVM = os.environ.get("QUENLET_STUB_JVM", "")
STUB_JVM_CDECL = os.environ.get("QUENLET_STUB_JVM_CDECL", "")
STUB_JVM_DEP = os.environ.get("QUENLET_STUB_JVM_DEP", "")
STUB_JVM_UCRT = os.environ.get("QUENLET_STUB_JVM_UCRT", "")
STUBDEP = os.environ.get("QUENLET_STUBDEP", "")
PROBE = os.environ.get("QUENLET_PROBE", "")
DRIVER = os.environ.get("QUENLET_DRIVER", "")
# The locale Wine runs under, which sets the ANSI code page: 1252 under C.UTF-8,
# 932 under ja_JP.UTF-8 (in a prefix made under it).
LANG = os.environ.get("QUENLET_WINE_LANG", "C.UTF-8")

# The bits of the exe or driver under test: the build's own, unless a test runs
# the 32-bit exe in a 64-bit prefix.
EXE_BITS = os.environ.get("QUENLET_EXE_BITS") or ("64" if ARCH == "win64" else "32")
# Its runtime layouts in the order tried, beside the exe and below a home, as
# the launcher's table has them: the 64-bit launcher looks for the server VM
# first, the 32-bit one for the client VM first and then for the server VM,
# the only one that 32-bit runtimes of Java 9 and later carry.
if EXE_BITS == "64":
    BESIDE_LAYOUTS = ("\\jre\\bin\\server\\jvm.dll", "\\jre\\bin\\client\\jvm.dll")
    HOME_LAYOUTS = ("\\jre\\bin\\server\\jvm.dll", "\\bin\\server\\jvm.dll", "\\jre\\bin\\client\\jvm.dll",
                    "\\bin\\client\\jvm.dll")
else:
    BESIDE_LAYOUTS = ("\\jre\\bin\\client\\jvm.dll", "\\jre\\bin\\server\\jvm.dll")
    HOME_LAYOUTS = ("\\jre\\bin\\client\\jvm.dll", "\\bin\\client\\jvm.dll", "\\jre\\bin\\server\\jvm.dll",
                    "\\bin\\server\\jvm.dll")
# The first layout beside the exe and the second below a home, as path parts.
JRE_PARTS = tuple(BESIDE_LAYOUTS[0].split("\\")[1:])
BIN_PARTS = tuple(HOME_LAYOUTS[1].split("\\")[1:])

# The keys below which Java installers record the runtimes they installed, in
# the order the launcher reads them, first below HKEY_LOCAL_MACHINE, then below
# HKEY_CURRENT_USER (the roots' handle values).
INSTALLER_KEYS = (
    "SOFTWARE\\JavaSoft\\JDK", "SOFTWARE\\JavaSoft\\JRE", "SOFTWARE\\JavaSoft\\Java Development Kit",
    "SOFTWARE\\JavaSoft\\Java Runtime Environment",
    *["SOFTWARE\\%s\\%s" % (vendor, kind)
      for vendor in ("Eclipse Adoptium", "Eclipse Foundation", "AdoptOpenJDK", "Temurin", "Semeru", "Microsoft")
      for kind in ("JDK", "JRE")],
    "SOFTWARE\\Azul Systems\\Zulu", "SOFTWARE\\Azul Systems\\Zulu 32-bit", "SOFTWARE\\BellSoft\\Liberica",
    "SOFTWARE\\SapMachine\\JDK",
)
INSTALLER_ROOTS = {"HKEY_LOCAL_MACHINE": 0x80000002, "HKEY_CURRENT_USER": 0x80000001}

RUN_TIMEOUT = 30  # seconds for one Wine run; a headless run takes well under 2
DIALOG_STYLE = 0x10  # MB_ICONERROR

# Variables of the outer environment that would change what the programs see.
_SCRUBBED = ("DISPLAY", "WAYLAND_DISPLAY", "JAVA_HOME", "QUENLET_STUB_LOG", "QUENLET_STUB_FAIL", "WINEDEBUG",
             "WINEDLLOVERRIDES", "WINEDLLPATH", "WINEPATH", "LANGUAGE")


def configured():
    return all((PREFIX, WINE, WORK)) and os.path.isdir(PREFIX)


def dos_path(path):
    """The DOS path under which Wine shows a Unix path (drive Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def escape(data):
    """Bytes written as the stub and the driver write them: %HH for bytes below
    0x20, from 0x7f up, and '%'."""
    if isinstance(data, str):
        data = data.encode("latin-1")
    return "".join("%%%02X" % b if b < 0x20 or b >= 0x7F or b == 0x25 else chr(b) for b in data)



# With WINEDEBUG=+pid,+loaddll each loaded DLL gives a line that starts with "pid:tid:".
_LOADED = re.compile(r'^([0-9a-f]+):[0-9a-f]+:trace:loaddll:\w+ Loaded L"(.*)" at [0-9A-Fa-f]+: (\w+)')


def loaded_dlls(trace, exe_name):
    """(path, kind) of each DLL that Wine's +pid,+loaddll trace shows loaded
    into the process whose first module is exe_name (not into the other
    processes a run starts), kind "native" or "builtin"."""
    name = exe_name.lower()
    process, loaded = None, []
    for line in trace.splitlines():
        m = _LOADED.match(line)
        if not m:
            continue
        path = m.group(2).replace("\\\\", "\\")
        if process is None and path.lower().endswith("\\" + name):
            process = m.group(1)
        elif m.group(1) == process:
            loaded.append((path, m.group(3)))
    return loaded

class Result:
    def __init__(self, returncode, stdout, stderr, calls):
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr
        self.calls = calls  # relayed calls of the executable, when traced


def _kill_wineserver():
    env = dict(os.environ, WINEPREFIX=PREFIX)
    subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=20, check=False)


class WineTestCase(unittest.TestCase):
    """Gives each test a scratch folder in the build folder, and runs Windows
    programs in the test prefix."""

    @classmethod
    def setUpClass(cls):
        if not configured():
            raise unittest.SkipTest("no Wine test prefix configured")
        os.makedirs(WORK, exist_ok=True)
        cls.neutral = tempfile.mkdtemp(prefix="cwd-", dir=WORK)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.neutral, ignore_errors=True)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix=self.id().rsplit(".", 1)[-1][:40] + "-", dir=WORK)
        self.runs = 0

    def run(self, result=None):
        problems = (lambda r: len(r.failures) + len(r.errors)) if result is not None else (lambda r: 0)
        before = problems(result)
        outcome = super().run(result)
        if problems(result) == before and getattr(self, "dir", None):
            shutil.rmtree(self.dir, ignore_errors=True)  # a failed test keeps its folder for a look
        return outcome

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def place(self, source, *relative):
        """Copies a built file into the scratch folder; returns the copy's path."""
        target = self.path(*relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(source, target)
        return target

    def write(self, data, *relative):
        target = self.path(*relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("latin-1"))
        return target

    def wine(self, exe, args=(), env=None, trace=False, image=None, loader=None):
        """Runs exe under Wine from the neutral folder, output to files; with
        trace, returns the relayed calls of image (exe unless given: a program
        that exe starts) too. loader: another Wine loader than the bench's."""
        self.runs += 1
        out = self.path("run%d.out" % self.runs)
        err = self.path("run%d.err" % self.runs)
        full_env = {k: v for k, v in os.environ.items() if k not in _SCRUBBED}
        full_env.update(WINEPREFIX=PREFIX, WINEDEBUG=relay.WINEDEBUG if trace else "-all", LC_ALL=LANG, LANG=LANG)
        full_env.update(env or {})
        with open(out, "wb") as stdout, open(err, "wb") as stderr:
            try:
                completed = subprocess.run([loader or WINE, exe] + list(args), cwd=self.neutral, env=full_env,
                                           stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                                           timeout=RUN_TIMEOUT, check=False)
            except subprocess.TimeoutExpired:
                _kill_wineserver()
                self.fail("%s did not end within %d s" % (exe, RUN_TIMEOUT))
        with open(out, "rb") as f:
            stdout = f.read().decode("latin-1").replace("\r\n", "\n")  # the C runtime writes text mode
        with open(err, "rb") as f:
            stderr = f.read().decode("latin-1")
        calls = relay.parse_trace(stderr, image or exe) if trace else None
        return Result(completed.returncode, stdout, stderr, calls)

    def ensure_relay_filter(self):
        """Sets the relay filter once for the test class, with no JavaSoft key."""
        if not getattr(type(self), "_relay_filter_set", False):
            self.set_registry()
            type(self)._relay_filter_set = True

    def set_registry(self, *sections, clear=(), relay_extra=()):
        """Replaces the JavaSoft key of HKLM and the other installers' keys of
        HKLM and HKCU (and the HKLM keys named in clear) with the given .reg
        sections, and sets the relay filter (the host operations and
        relay_extra), in one regedit run."""
        text = "REGEDIT4\n\n[-HKEY_LOCAL_MACHINE\\Software\\JavaSoft]\n\n" + relay.relay_include_reg(relay_extra) + "\n"
        text += "".join("[-%s\\%s]\n\n" % (root, key) for root in INSTALLER_ROOTS for key in INSTALLER_KEYS)
        text += "".join("[-HKEY_LOCAL_MACHINE\\%s]\n\n" % key for key in clear)
        text += "\n".join(sections) + "\n"
        self.regedit(text)

    def regedit(self, text, loader=None):
        """Imports .reg text (lines ending in \n) with regedit, run by loader
        (the 64-bit one reaches both registry views of a 64-bit prefix)."""
        reg = self.write(text.replace("\n", "\r\n"), "case.reg")
        for _ in range(3):  # regedit fails now and then on a loaded machine
            result = self.wine("regedit", ["/S", dos_path(reg)], loader=loader)
            if result.returncode == 0:
                break
        self.assertEqual(result.returncode, 0, "regedit failed: " + result.stderr[-2000:])


def reg_string(text):
    """A string in .reg syntax."""
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def java_runtime_key(version, runtime_lib=None, current_version=None):
    """The .reg sections of a registered Java runtime. current_version: the
    CurrentVersion value as .reg data when it is not the plain string."""
    base = "HKEY_LOCAL_MACHINE\\Software\\JavaSoft\\Java Runtime Environment"
    data = current_version if current_version is not None else reg_string(version)
    text = "[%s]\n\"CurrentVersion\"=%s\n" % (base, data)
    if runtime_lib is not None:
        text += "\n[%s\\%s]\n\"RuntimeLib\"=%s\n" % (base, version, reg_string(runtime_lib))
    return text


def read_log(path):
    """The stub's log lines; [] when the stub never wrote one."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        return f.read().decode("latin-1").splitlines()
