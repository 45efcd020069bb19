"""quenlet.exe under Wine with names of every kind, against the stub jvm.dll.
In a code page 1252 prefix: an application folder, jar names, an exe name and
a JAVA_HOME with characters the code page cannot hold (Polish letters, CJK,
an emoji): the runtime is found, every class path entry and the temp option
name the files meant, and main gets its arguments as exact UTF-16 units. In a
code page 932 prefix (QUENLET_CODE_PAGE=932, QUENLET_WINE_LANG=ja_JP.UTF-8):
Japanese names, which that code page holds, keep their long form, and a name
whose double-byte character ends in 0x5C does not cut the exe folder.

Besides the bench's environment (see winebench.py): QUENLET_EXE, QUENLET_RAW_RUN."""

import os
import re
import shutil
import sys
import unittest

import winebench
from test_run_java_main import java_text
from test_launcher import main_arguments, options
from winebench import DRIVER, STUB_JVM, dos_path

EXE = os.environ.get("QUENLET_EXE", "")
RAW_RUN = os.environ.get("QUENLET_RAW_RUN", "")
CODE_PAGE = os.environ.get("QUENLET_CODE_PAGE", "1252")

# Outside code page 1252: Polish letters, CJK, an emoji.
UNICODE_FOLDER = "\u0141\u00f3d\u017a \u65e5\u672c \U0001F422"
ARGUMENTS = ["\u0141\u00f3d\u017a", "\u65e5\u672c.txt", "\U0001F422", "a b", "", "x\ty", "caf\u00e9"]
ARGUMENTS_LINE = '\u0141\u00f3d\u017a \u65e5\u672c.txt \U0001F422 "a b" "" "x\ty" caf\u00e9'


def unescape(text):
    """Bytes of a field that the stub or the driver wrote with %HH escapes."""
    return re.sub(rb"%([0-9A-F]{2})", lambda m: bytes([int(m.group(1), 16)]), text.encode("latin-1"))


class NamesCase(winebench.WineTestCase):
    @classmethod
    def setUpClass(cls):
        if not (EXE and RAW_RUN and DRIVER):
            raise unittest.SkipTest("no quenlet.exe configured")
        super().setUpClass()

    def setUp(self):
        super().setUp()
        self.set_registry(clear=("Software\\Korvane",))
        self.log = self.path("stub.log")

    def app(self, folder, exe_name="quenlet.exe", runtime=True, build=(), lib=()):
        """An application folder; returns the exe's path."""
        exe = self.place(EXE, folder, exe_name)
        if runtime:
            self.place(STUB_JVM, folder, *winebench.JRE_PARTS)
        for sub, names in (("build", build), ("lib", lib)):
            for name in names:
                self.write(b"", folder, sub, name)
        return exe

    def launch(self, exe, tail, env=None):
        """Runs exe with the UTF-16 command line '"exe" tail'; returns the stub's log."""
        if os.path.exists(self.log):
            os.remove(self.log)
        line = self.write(('"%s" %s' % (dos_path(exe), tail)).encode("utf-16-le"), "line.bin")
        full_env = {"QUENLET_STUB_LOG": dos_path(self.log)}
        full_env.update(env or {})
        result = self.wine(RAW_RUN, ["-w", dos_path(exe), dos_path(line)], env=full_env)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        return winebench.read_log(self.log)

    def long_forms(self, ansi_paths):
        """The long form (text) of the file each ANSI path names; None for none."""
        result = self.wine(DRIVER, ["long"] + [winebench.escape(p) for p in ansi_paths])
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), len(ansi_paths), result.stdout + result.stderr[-2000:])
        return [None if line == "long=missing" else unescape(line[5:]).decode("utf-8") for line in lines]

    def option(self, log, prefix):
        found = [unescape(o) for o in options(log) if o.startswith(prefix)]
        self.assertEqual(len(found), 1, log)
        return found[0][len(prefix):]


@unittest.skipUnless(CODE_PAGE == "1252", "SKIPPED: the names are chosen for code page 1252")
class OutsideTheCodePageTest(NamesCase):
    def test_app_folder_jars_and_arguments_outside_the_code_page(self):
        build = ["plain.jar", "\u017c\u00f3\u0142w.jar"]
        lib = ["\u65e5\u672c.jar", "caf\u00e9.jar", "\U0001F422.jar"]
        exe = self.app(UNICODE_FOLDER, build=build, lib=lib)
        folder = dos_path(self.path(UNICODE_FOLDER))
        log = self.launch(exe, ARGUMENTS_LINE)
        # The runtime beside the launcher was found, and main got every argument whole.
        self.assertEqual(main_arguments(log), ARGUMENTS, log)

        entries = self.option(log, "-Djava.class.path=").split(b";")
        self.assertEqual(len(entries), 1 + len(build) + len(lib), entries)
        named = self.long_forms(entries)
        self.assertEqual(named[0], folder)
        self.assertEqual(sorted(named[1:1 + len(build)]), sorted(folder + "\\build\\" + n for n in build))
        self.assertEqual(sorted(named[1 + len(build):]), sorted(folder + "\\lib\\" + n for n in lib))
        # Names the code page holds keep their long form.
        self.assertIn(b"\\build\\plain.jar", entries[1] + entries[2])
        self.assertTrue(any(e.endswith(b"\\lib\\caf\xe9.jar") for e in entries), entries)

        temp = self.option(log, "-Djava.io.tmpdir=")
        self.assertEqual(self.long_forms([temp]), [folder + "\\temp"])
        self.assertTrue(os.path.isdir(self.path(UNICODE_FOLDER, "temp")))

    def test_exe_name_outside_the_code_page_keeps_a_plain_folder(self):
        exe = self.app("Plain App", exe_name="\u8868\u793a \u0141.exe", lib=["a.jar"])
        log = self.launch(exe, "x")
        self.assertEqual(main_arguments(log), ["x"], log)
        folder = dos_path(self.path("Plain App")).encode("latin-1")
        self.assertEqual(self.option(log, "-Djava.class.path="), folder + b";;" + folder + b"\\lib\\a.jar")
        self.assertEqual(self.option(log, "-Djava.io.tmpdir="), folder + b"\\temp")

    def test_java_home_outside_the_code_page(self):
        exe = self.app("App", runtime=False)
        home = "\u0141\u00f3d\u017a \u65e5\u672c jdk"
        self.place(STUB_JVM, home, *winebench.BIN_PARTS)
        cases = [
            # name, JAVA_HOME, runtime found
            ("existing folder", dos_path(self.path(home)), True),
            ("missing folder", dos_path(self.path(home + " gone")), False),
        ]
        for name, value, found in cases:
            with self.subTest(name):
                log = self.launch(exe, "\u65e5", env={"JAVA_HOME": value})
                self.assertEqual(main_arguments(log), ["\u65e5"] if found else None, log)


# Outside code page 1252 and code page 932 alike: a Polish letter (and, for
# 1252, Japanese ones).
FOREIGN_HOME = "\u0141ukasz \u65e5\u672c jdk"


class SpellingsTest(NamesCase):
    """The spellings of a runtime home users and installers leave, in both
    prefixes: JAVA_HOME in double quotes, and installers' values whose letters
    the code page cannot hold, found by their short form."""

    def trace(self, exe, env):
        """Launches exe with the launch trace on; returns main's arguments and the trace."""
        trace_file = self.path("trace.txt")
        if os.path.exists(trace_file):
            os.remove(trace_file)
        log = self.launch(exe, "x", env=dict(env, QUENLET_TRACE=dos_path(trace_file)))
        with open(trace_file, "rb") as f:
            return main_arguments(log), f.read().decode("latin-1")

    def test_java_home_in_double_quotes(self):
        exe = self.app("App", runtime=False)
        program_files = os.path.join(winebench.PREFIX, "drive_c", "Program Files", "Java", "jdk")
        self.addCleanup(lambda: shutil.rmtree(program_files, ignore_errors=True))
        self.place(STUB_JVM, program_files, *winebench.BIN_PARTS)
        self.place(STUB_JVM, FOREIGN_HOME, *winebench.BIN_PARTS)
        for value in ('"C:\\Program Files\\Java\\jdk"', '"%s"' % dos_path(self.path(FOREIGN_HOME))):
            with self.subTest(value):
                arguments, trace = self.trace(exe, {"JAVA_HOME": value})
                self.assertEqual(arguments, ["x"], trace)
                self.assertIn("JAVA_HOME runtime: JAVA_HOME in double quotes, taken without them", trace)

    def test_installer_home_outside_the_code_page(self):
        # Temurin's per-user record, with the trailing backslash it writes: the
        # newer one names no folder and has no short form, the older one is found.
        exe = self.app("App", runtime=False)
        self.place(STUB_JVM, FOREIGN_HOME, *winebench.BIN_PARTS)
        key = "HKEY_CURRENT_USER\\SOFTWARE\\Eclipse Adoptium\\JDK\\%s\\hotspot\\MSI"
        text = "Windows Registry Editor Version 5.00\r\n\r\n"
        for version, home in (("21.0.1.12", FOREIGN_HOME + " gone"), ("17.0.9.9", FOREIGN_HOME)):
            text += "[%s]\r\n\"Path\"=%s\r\n\r\n" % (key % version, winebench.reg_string(dos_path(self.path(home)) + "\\"))
        reg = self.write(b"\xff\xfe" + text.encode("utf-16-le"), "installer.reg")
        self.assertEqual(self.wine("regedit", ["/S", dos_path(reg)]).returncode, 0)
        arguments, trace = self.trace(exe, {})
        self.assertEqual(arguments, ["x"], trace)
        origin = "HKCU\\SOFTWARE\\Eclipse Adoptium\\JDK\\%s\\hotspot\\MSI value Path"
        self.assertIn("system runtime: %s: outside the code page and with no short form, passed over"
                      % (origin % "21.0.1.12"), trace)
        taken = [line for line in trace.splitlines() if line.endswith(": taken")]
        self.assertEqual(len(taken), 1, trace)
        library = re.search(r'"(.*)": taken$', taken[0]).group(1)
        self.assertEqual(self.long_forms([library.encode("latin-1")]),
                         [dos_path(self.path(FOREIGN_HOME, *winebench.BIN_PARTS))])
        self.assertIn("from %s" % (origin % "17.0.9.9"), trace)


@unittest.skipUnless(CODE_PAGE == "932", "SKIPPED: the names are chosen for code page 932")
class JapaneseCodePageTest(NamesCase):
    def test_japanese_folder_keeps_its_long_form(self):
        folder_name = "\u65e5\u672c\u8a9e \u30bd\u30d5\u30c8"
        exe = self.app(folder_name, lib=["\u8868.jar"])
        log = self.launch(exe, "\u8868\u793a \u0141")
        self.assertEqual(main_arguments(log), ["\u8868\u793a", "\u0141"], log)
        folder = dos_path(self.path(folder_name)).encode("cp932")
        self.assertEqual(self.option(log, "-Djava.class.path="),
                         folder + b";;" + folder + b"\\lib\\" + "\u8868.jar".encode("cp932"))

    def test_trail_byte_0x5c_does_not_cut_the_exe_folder(self):
        # U+8868 is 95 5C and U+30BD is 83 5C in code page 932.
        for folder_name, exe_name in (("\u30bd\u30d5\u30c8\u8868", "quenlet.exe"), ("App", "\u8868\u793a.exe"),
                                      ("\u8868", "\u30bd.exe")):
            with self.subTest(folder=folder_name, exe=exe_name):
                exe = self.app(folder_name, exe_name=exe_name)
                log = self.launch(exe, "a")
                self.assertEqual(main_arguments(log), ["a"], log)
                folder = dos_path(self.path(folder_name)).encode("cp932")
                self.assertEqual(self.option(log, "-Djava.io.tmpdir="), folder + b"\\temp")
                self.assertTrue(os.path.isdir(self.path(folder_name, "temp")))


if __name__ == "__main__":
    unittest.main(argv=sys.argv, testRunner=unittest.TextTestRunner(stream=sys.stdout, verbosity=2))
