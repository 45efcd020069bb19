"""quenlet.exe end to end under Wine on a real Java VM: the runtime found in
each place the launcher looks (the system's too: a Temurin install known by
its registry key alone, a java.exe on PATH), main's arguments from exact command lines,
classes from the exe folder and the build and lib jars, the heap from the real
registry, the temp folder, the failures a real VM produces, and the exit
status. The environment is described in realjvm.py."""

import os
import shutil

import realjvm
import winebench
from realjvm import BUNDLED, JDK_LAYOUT, JRE_LAYOUT
from test_launcher import KORVANE, ansi
from winebench import dos_path, reg_string

MIB = 1024 * 1024
JAVASOFT_JRE = "HKEY_LOCAL_MACHINE\\Software\\JavaSoft\\Java Runtime Environment"
# The VM's answers for a class loaded from a jar and from a folder.
# Where runtimes of Java 9 and later keep the VM, on either architecture.
SERVER_LAYOUT = "bin\\server\\jvm.dll"
JAR_URL = "jar:file:%s!/com/fernwickdale/korvane/apps/Quenlet.class"
FOLDER_URL = "file:%s/com/fernwickdale/korvane/apps/Quenlet.class"


class RealJvmTest(realjvm.RealJvmCase):
    def setUp(self):
        super().setUp()
        # No registered runtime, no heap setting.
        self.set_registry(clear=(KORVANE,))

    def test_runtime_in_each_place_the_launcher_looks(self):
        jar = self.add_jar("lib")
        cases = [
            # name, how the runtime is installed: returns (library path, environment)
            ("beside the exe", lambda: (self.bundle(), None)),
            ("registered", self.registered),
            ("below JAVA_HOME, a JDK", lambda: self.java_home("jdk1.8.0", JDK_LAYOUT)),
            ("below JAVA_HOME, a JRE", lambda: self.java_home("jre1.8.0", JRE_LAYOUT)),
        ]
        for name, install in cases:
            with self.subTest(name):
                shutil.rmtree(os.path.join(self.app, "jre"), ignore_errors=True)
                self.set_registry(clear=(KORVANE,))
                library, env = install()
                run = self.launch("one", "two three", env=env)
                self.assertRan(run, ["one", "two three"])
                self.assertEqual(run.loaded, [library])
                report = run.report
                self.assertEqual(report.text("class.path"), "%s;;%s" % (self.dos_app, jar))
                self.assertEqual(report.text("tmpdir"), self.dos_app + "\\temp")
                self.assertEqual(report.get("tmpdir.exists"), "true")
                self.assertEqual(int(report.get("max.memory")), 64 * MIB)
                self.assertEqual(report.text("origin"), JAR_URL % jar)

    def test_main_gets_the_arguments_of_the_exact_command_line(self):
        self.bundle()
        self.add_jar("lib")
        cases = [
            # name, command-line tail, arguments main gets
            ("no arguments: an empty array", b"", []),
            ("blanks after the name only", b" \t  ", []),
            ("quotes, empty arguments, blanks and backslashes",
             b'"" a""  "two  words"\t"tab\there" ab"c d"e "C:\\Program Files\\" a\\"b c" ""',
             ["", "a", "two  words", "tab\there", "abc d", "e", "C:\\Program Files\\", "a\\b c", ""]),
            ("unclosed quote", b'a "b  c ', ["a", "b  c "]),
            ("bytes from 0x80 in code page 1252", b"caf\xe9 \x80\x9f\xff \x81\x8d\xa0",
             [ansi(b"caf\xe9"), ansi(b"\x80\x9f\xff"), ansi(b"\x81\x8d\xa0")]),
        ]
        for name, tail, expected in cases:
            with self.subTest(name):
                self.assertRan(self.launch(tail=tail), expected)

    def test_classes_from_the_exe_folder_then_build_then_lib(self):
        # Every place holds the same main class: the first on the class path wins.
        self.bundle()
        lib = self.add_jar("lib", name="app.jar")
        # Byte order: "T" (0x54) before "a"; Wine lists a.jar first.
        build = [self.add_jar("build", name=n) for n in ("a.jar", "Tool.JAR")]
        self.add_jar("build", "instance_main", name="b.jar")
        self.add_classes()
        class_path = "%s;%s;%s;%s;%s" % (self.dos_app, build[1], build[0], self.dos_app + "\\build\\b.jar", lib)
        cases = [
            # name, what is removed first, where the class comes from, class path
            ("exe folder first", None, FOLDER_URL % self.dos_app, class_path),
            ("then build, in byte order", "com", JAR_URL % build[1], class_path),
            ("then lib", "build", JAR_URL % lib, "%s;;%s" % (self.dos_app, lib)),
        ]
        for name, removed, origin, expected_class_path in cases:
            with self.subTest(name):
                if removed:
                    shutil.rmtree(os.path.join(self.app, removed))
                run = self.launch("x")
                self.assertRan(run, ["x"])
                self.assertEqual(run.report.text("origin"), origin)
                self.assertEqual(run.report.text("class.path"), expected_class_path)

    def test_heap_from_the_registry(self):
        self.bundle()
        self.add_jar("lib")
        key = "[HKEY_LOCAL_MACHINE\\%s]\n" % KORVANE
        cases = [
            # name, .reg text (None: no key), maximum heap in MiB
            ("no key", None, 64),
            ("4-byte number", key + '"maxheap"=dword:000000c8\n', 200),
            ("2 bytes 00 02", key + '"maxheap"=hex:00,02\n', 512),
        ]
        for name, text, mib in cases:
            with self.subTest(name):
                self.set_registry(*([text] if text else []), clear=(KORVANE,))
                run = self.launch()
                self.assertRan(run, [])
                self.assertEqual(int(run.report.get("max.memory")), mib * MIB)

    def test_failures_the_real_vm_produces(self):
        self.bundle()
        cases = [
            # name, fixture jar in lib (None: none), arguments, dialog (None: none), exit status, last lines
            ("no main class", None, (), "Cannot find main class.", 0, None),
            ("main is an instance method", "instance_main", (), "Cannot find main method.", 0, None),
            ("main(String) instead of main(String[])", "string_main", (), "Cannot find main method.", 0, None),
            # The VM initialises the class in FindClass (as HotSpot does), so
            # the class lookup fails already.
            ("static initialiser throws", "throwing_init", (), "Cannot find main class.", 0, None),
            ("main throws", "report", ("--throw",), None, 0, None),
            ("System.exit(3)", "report", ("--exit", "3"), None, 3, None),
            ("a non-daemon thread outlives main", "report", ("--linger",), None, 0,
             ["main.returned=true", "thread.ended=true"]),
        ]
        for name, fixture, args, dialog, status, last_lines in cases:
            with self.subTest(name):
                shutil.rmtree(os.path.join(self.app, "lib"), ignore_errors=True)
                if fixture:
                    self.add_jar("lib", fixture)
                run = self.launch(*args)
                self.assertEqual(run.dialogs, [(dialog, "Error")] if dialog else [], run.stderr[-3000:])
                self.assertEqual(run.returncode, status)
                self.assertEqual(run.report.ran, fixture == "report", run.stdout)
                if last_lines:
                    self.assertEqual(run.report.lines[-len(last_lines):], last_lines)

    def registered(self):
        home, library = self.install_runtime(realjvm.program_files(), "Java", "jre1.8.0")
        self.set_registry('[%s]\n"CurrentVersion"="1.8"\n\n[%s\\1.8]\n"JavaHome"=%s\n"RuntimeLib"=%s\n'
                          % (JAVASOFT_JRE, JAVASOFT_JRE, reg_string(home), reg_string(library)), clear=(KORVANE,))
        return library, None

    def java_home(self, name, layout):
        home, library = self.install_runtime("Java", name, layout=layout)
        return library, {"JAVA_HOME": home}


class SystemRuntimeTest(realjvm.RealJvmCase):
    """The application runs on a runtime that only the system knows of: no
    runtime beside the exe, none registered, no JAVA_HOME. The VM library
    sits where a Java 9 or later runtime keeps it, bin\\server, for either
    architecture."""

    TEMURIN_KEY = "SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.5.11\\hotspot\\MSI"

    def setUp(self):
        super().setUp()
        self.set_registry(clear=(KORVANE,))
        self.jar = self.add_jar("lib")

    def traced_launch(self, env):
        trace = self.path("trace.txt")
        run = self.launch("one", "two three", env=dict(env, QUENLET_TRACE=dos_path(trace)))
        with open(trace, "rb") as f:
            lines = [line.split(" ", 1)[1] for line in f.read().decode("latin-1").splitlines()]
        return run, lines

    def assertRanFrom(self, run, lines, library, origin):
        self.assertRan(run, ["one", "two three"])
        self.assertEqual(run.loaded, [library])
        self.assertEqual(run.report.text("class.path"), "%s;;%s" % (self.dos_app, self.jar))
        self.assertEqual(run.report.text("origin"), JAR_URL % self.jar)
        home = library[:-len("\\" + SERVER_LAYOUT)]
        self.assertIn('system runtime: home "%s" from %s' % (home, origin), lines)

    def test_temurin_install_found_through_its_registry_key(self):
        # As the MSI records it with its default options: the install
        # folder with a trailing backslash, no JavaSoft keys, no JAVA_HOME.
        home, library = self.install_runtime(realjvm.program_files(), "Eclipse Adoptium",
                                             "jdk-21.0.5.11-hotspot", layout=SERVER_LAYOUT)
        self.set_registry('[HKEY_LOCAL_MACHINE\\%s]\n"Path"=%s\n' % (self.TEMURIN_KEY, reg_string(home + "\\")),
                          clear=(KORVANE,))
        run, lines = self.traced_launch({})
        self.assertRanFrom(run, lines, library, "HKLM\\%s value Path" % self.TEMURIN_KEY)

    def test_runtime_found_through_java_exe_on_path(self):
        home, library = self.install_runtime(realjvm.program_files(), "Java", "jdk-17", layout=SERVER_LAYOUT)
        java = os.path.join(winebench.PREFIX, "drive_c", *home[3:].split("\\"), "bin", "java.exe")
        with open(java, "wb") as f:
            f.write(b"MZ")
        run, lines = self.traced_launch({"WINEPATH": home + "\\bin"})
        self.assertRanFrom(run, lines, library, 'PATH entry "%s\\bin"' % home)


# Names outside code page 1252, the ANSI code page of the test prefixes.
UNICODE_FOLDER = "\u0141\u00f3d\u017a \u65e5\u672c \U0001F422"
UNICODE_ARGUMENTS = ["\u0141\u00f3d\u017a", "\u65e5\u672c.txt", "\U0001F422", "a b", "", "x\ty"]
UNICODE_TAIL = '\u0141\u00f3d\u017a \u65e5\u672c.txt \U0001F422 "a b" "" "x\ty"'


class UnicodeNamesTest(realjvm.RealJvmCase):
    """The real VM started from an application folder whose name, jar names
    and arguments the ANSI code page cannot hold: the paths it gets are short
    forms that name the real files, and main gets the text whole."""

    APP_NAME = UNICODE_FOLDER

    def setUp(self):
        super().setUp()
        self.set_registry(clear=(KORVANE,))

    def test_application_runs_from_a_folder_outside_the_code_page(self):
        self.bundle()
        self.add_jar("build", name="\u017c\u00f3\u0142w.jar")
        self.add_jar("lib", "string_main", name="\u65e5\u672c.jar")  # after build: never reached
        run = self.launch(tail=UNICODE_TAIL, wide=True)
        self.assertRan(run, UNICODE_ARGUMENTS)
        entries = run.report.text("class.path").split(";")
        self.assertEqual(len(entries), 3, entries)
        self.assertTrue(all(entry.isascii() for entry in entries), entries)  # short forms
        # The class came from the build jar, through the class path's short form.
        self.assertEqual(run.report.text("origin"), JAR_URL % entries[1])
        self.assertEqual(run.report.get("tmpdir.exists"), "true")
        self.assertTrue(os.path.isdir(os.path.join(self.app, "temp")))

    def test_sample_application_prints_the_arguments_whole(self):
        sample = os.environ.get("QUENLET_SAMPLE_JAR", "")
        if not os.path.isfile(sample):
            self.skipTest("SKIPPED: no sample jar (QUENLET_SAMPLE_JAR)")
        self.bundle()
        self.place(sample, self.APP_NAME, "lib", "\u00e9chantillon \u65e5\u672c.jar")
        run = self.launch(tail=UNICODE_TAIL, wide=True)
        self.assertEqual((run.returncode, run.dialogs), (0, []), run.stderr[-3000:])
        # The sample prints with the VM's default encoding: UTF-8 for this VM,
        # which writes a character beyond U+FFFF as two encoded surrogates.
        printed = run.stdout.encode("latin-1").decode("utf-8", "surrogatepass")
        printed = printed.encode("utf-16-le", "surrogatepass").decode("utf-16-le")
        expected = "%d argument(s)\n" % len(UNICODE_ARGUMENTS) + "".join("  [%s]\n" % a for a in UNICODE_ARGUMENTS)
        self.assertIn(expected, printed)


if __name__ == "__main__":
    realjvm.run_main()
