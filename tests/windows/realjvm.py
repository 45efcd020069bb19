"""quenlet.exe on a real Java VM under Wine: application folders laid out as a
user's machine has them, with the real jvm.dll in one of the places the
launcher looks, and the report the fixture application prints.

Besides the bench's environment (see winebench.py): QUENLET_EXE (the built
quenlet.exe), QUENLET_EXE_BITS (32 or 64), QUENLET_RAW_RUN (raw_run.exe of the
same build), QUENLET_REAL_JVM (the real jvm.dll for the exe's architecture)
and QUENLET_REAL_JVM_FIXTURES (the fixture jars, one per main class variant,
and their class folders).

A test module ends with run_main(), which reports the suite as skipped (exit
status 77) when the real VM is missing, so that CTest shows it as not run.
"""

import os
import re
import shutil
import sys
import time
import unittest

import winebench
from test_launcher import dialogs
from winebench import dos_path

EXE = os.environ.get("QUENLET_EXE", "")
RAW_RUN = os.environ.get("QUENLET_RAW_RUN", "")
REAL_JVM = os.environ.get("QUENLET_REAL_JVM", "")
FIXTURES = os.environ.get("QUENLET_REAL_JVM_FIXTURES", "")

SKIP_STATUS = 77  # SKIP_RETURN_CODE of the CTest tests

# Where a runtime lives, relative to the folder it belongs to, as an installer
# of the exe's architecture lays it out (the client VM for 32 bits, the server
# VM for 64): below the exe folder, and below JAVA_HOME or a registered home
# in a JDK and in a JRE.
BUNDLED = winebench.BESIDE_LAYOUTS[0][1:]
JDK_LAYOUT = winebench.HOME_LAYOUTS[0][1:]
JRE_LAYOUT = winebench.HOME_LAYOUTS[1][1:]


def missing():
    """Why the suite cannot run, or None."""
    if not (EXE and RAW_RUN and FIXTURES):
        return "no quenlet.exe or fixture application configured"
    if not os.path.isfile(REAL_JVM):
        return "the real Java VM %s is missing" % (REAL_JVM or "(QUENLET_REAL_JVM unset)")
    return None


def program_files():
    """The Program Files folder that an installer of the exe's architecture uses."""
    return "Program Files (x86)" if winebench.ARCH == "win64" and winebench.EXE_BITS == "32" else "Program Files"


class Report:
    """What the fixture application printed: each "key=value" line by key,
    the arguments decoded from their UTF-16 units, and the lines in order."""

    def __init__(self, stdout):
        self.lines = stdout.splitlines()
        self.values = {}
        for line in self.lines:
            key, sep, value = line.partition("=")
            if sep:
                self.values.setdefault(key, value)
        self.ran = "argc" in self.values
        count = int(self.values.get("argc", "0"))
        # Surrogate pairs join; a lone surrogate stays as it is.
        self.args = [b"".join(int(unit, 16).to_bytes(2, "little") for unit in self.values["arg%d" % i].split())
                     .decode("utf-16-le", "surrogatepass") for i in range(count)]

    def get(self, key):
        return self.values.get(key)

    def text(self, key):
        """A text the application printed escaped, decoded; None when absent."""
        value = self.values.get(key)
        if value is None:
            return None
        return re.sub(r"\\(\\|u[0-9A-F]{4})", lambda m: "\\" if m.group(1) == "\\" else chr(int(m.group(1)[1:], 16)),
                      value)


class Run:
    """One launch: the exit status, the report, the error dialogs shown, the
    host calls the exe made, and the time it took."""

    def __init__(self, result, seconds):
        self.returncode = result.returncode
        self.stdout = result.stdout
        self.stderr = result.stderr
        self.report = Report(result.stdout)
        self.calls = result.calls
        self.dialogs = [(text, title) for text, title, _, _, _ in dialogs(result.calls)]
        self.loaded = [c.strings()[0] for c in result.calls if c.name == "LoadLibraryA"]
        self.seconds = seconds


class RealJvmCase(winebench.WineTestCase):
    """An application folder (APP_NAME in the test's scratch folder: a space in
    its path, as below Program Files) with quenlet.exe in it; helpers that put
    the real runtime and the fixture's classes where a test wants them, and
    launch the exe."""

    APP_NAME = "Quenlet App"

    @classmethod
    def setUpClass(cls):
        reason = missing()
        if reason:
            raise unittest.SkipTest(reason)
        super().setUpClass()

    def setUp(self):
        super().setUp()
        self.app = self.path(self.APP_NAME)
        self.dos_app = dos_path(self.app)
        self.exe = self.place(EXE, self.APP_NAME, "quenlet.exe")

    def bundle(self, layout=BUNDLED):
        """The real runtime below the exe folder (at layout, a relative
        Windows path); returns its DOS path."""
        return dos_path(self.place(REAL_JVM, self.APP_NAME, *layout.split("\\")))

    def install_runtime(self, *parts, layout=JRE_LAYOUT):
        """The real runtime in a folder of the prefix's drive C (parts below
        C:\\), removed after the test; returns the DOS paths of that folder and
        of the library."""
        unique = os.path.basename(self.dir)
        folder = os.path.join(winebench.PREFIX, "drive_c", *parts[:-1], parts[-1] + "-" + unique)
        library = os.path.join(folder, *layout.split("\\"))
        os.makedirs(os.path.dirname(library))
        shutil.copyfile(REAL_JVM, library)
        self.addCleanup(shutil.rmtree, folder, True)
        home = "C:\\" + "\\".join(parts[:-1] + (parts[-1] + "-" + unique,))
        return home, home + "\\" + layout

    def add_jar(self, folder, fixture="report", name=None):
        """A copy of a fixture's jar in a subfolder of the app; returns its DOS path."""
        name = name or fixture + ".jar"
        return dos_path(self.place(os.path.join(FIXTURES, fixture + ".jar"), self.APP_NAME, folder, name))

    def add_classes(self, fixture="report"):
        """A fixture's class files loose in the exe folder, as a developer's build leaves them."""
        shutil.copytree(os.path.join(FIXTURES, fixture), self.app, dirs_exist_ok=True)

    def exe_line(self, tail=b""):
        """A command line: the exe's quoted DOS path, then tail (bytes) after one space."""
        line = b'"' + dos_path(self.exe).encode("latin-1") + b'"'
        return line + b" " + tail if tail else line

    def launch(self, *args, tail=None, env=None, wide=False):
        """Runs quenlet.exe through raw_run, which waits for the process itself
        and hands on its exit status. The command line is the exe and tail
        (bytes) when given, else each of args in quotes. With wide, tail is
        text and the line goes to the exe as UTF-16 (CreateProcessW), so that
        it may hold any character. Traced, so that the dialogs and the library
        loaded can be seen."""
        if tail is None:
            tail = b" ".join(b'"' + a.encode("latin-1") + b'"' for a in args)
        if wide:
            line = ('"%s" %s' % (dos_path(self.exe), tail)).encode("utf-16-le")
        else:
            line = self.exe_line(tail)
        line_file = self.write(line, "line%d.bin" % (self.runs + 1))
        start = time.monotonic()
        raw_args = (["-w"] if wide else []) + [dos_path(self.exe), dos_path(line_file)]
        result = self.wine(RAW_RUN, raw_args, env=env, trace=True, image=self.exe)
        return Run(result, time.monotonic() - start)

    def assertRan(self, run, args=None):
        """main ran to its end, with no dialog and exit status 0."""
        self.assertEqual(run.dialogs, [], run.stderr[-3000:])
        self.assertTrue(run.report.ran, "no report: " + run.stdout + run.stderr[-3000:])
        self.assertEqual(run.returncode, 0)
        if args is not None:
            self.assertEqual(run.report.args, args)


def run_main():
    reason = missing()
    if reason:
        print("SKIPPED: " + reason)
        sys.exit(SKIP_STATUS)
    unittest.main(argv=sys.argv, testRunner=unittest.TextTestRunner(stream=sys.stdout, verbosity=2))
