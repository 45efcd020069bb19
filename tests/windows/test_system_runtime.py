"""quenlet.exe under Wine with the stub jvm.dll, finding the runtime the
system knows of when the runtime beside it, the registered runtime and
JAVA_HOME give none: each java.exe on PATH (through a link too), then the
homes Java installers recorded in the registry, newest first, in the exe's
own registry view; and a library built for the other architecture passed
over wherever it lies, the search going on. The launch trace names where
each home came from.

Environment as for test_launcher.py; in a 64-bit prefix the registry is
written through the 64-bit regedit (QUENLET_WINE64), which reaches both views.
"""

import os
import shutil
import struct
import sys
import unittest

import relay
import winebench
from test_launcher import LauncherCase, WINE64, dialogs, main_arguments
from winebench import STUB_JVM, dos_path, reg_string

BITS = winebench.EXE_BITS
# The PE Machine of the exe's own libraries and of the other architecture's.
OWN_MACHINE, FOREIGN_MACHINE = (0x8664, 0x014C) if BITS == "64" else (0x014C, 0x8664)
FOREIGN_NAME = "x86 (PE machine 0x014c)" if BITS == "64" else "x64 (PE machine 0x8664)"
OWN_NAME = "x64 (PE machine 0x8664)" if BITS == "64" else "x86 (PE machine 0x014c)"

# Where installers put the VM library below a home: a runtime of Java 9 and
# later (the server VM, in 32-bit builds too), a JRE 8 and a JDK 8 (the
# client VM for 32 bits, the server VM for 64).
MODERN = "bin\\server\\jvm.dll"
JRE8 = "bin\\client\\jvm.dll" if BITS == "32" else "bin\\server\\jvm.dll"
JDK8 = "jre\\bin\\client\\jvm.dll" if BITS == "32" else "jre\\bin\\server\\jvm.dll"

# HKLM\SOFTWARE as the exe sees it, and as the other architecture's programs
# see it (only a 64-bit prefix has two views).
if winebench.ARCH == "win64":
    _NATIVE, _WOW = "HKEY_LOCAL_MACHINE\\SOFTWARE", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node"
    OWN_VIEW, OTHER_VIEW = (_WOW, _NATIVE) if BITS == "32" else (_NATIVE, _WOW)
    REGEDIT_LOADER = WINE64
else:
    OWN_VIEW, OTHER_VIEW = "HKEY_LOCAL_MACHINE\\SOFTWARE", None
    REGEDIT_LOADER = winebench.WINE
ROOTS = {"HKLM": OWN_VIEW, "HKCU": "HKEY_CURRENT_USER\\SOFTWARE", "other view": OTHER_VIEW}

# Calls relayed besides the host operations, so that one test can see every
# file and key the search opens closed again.
RELAY_EXTRA = ("CreateFileW", "CloseHandle", "RegEnumKeyExA")
INVALID_HANDLE = 0xFFFFFFFF


def foreign_library(stub_path):
    """The stub's bytes with the PE header's Machine set to the other
    architecture's: never loaded, only read."""
    with open(stub_path, "rb") as f:
        data = bytearray(f.read())
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    assert data[pe:pe + 4] == b"PE\0\0"
    assert struct.unpack_from("<H", data, pe + 4)[0] == OWN_MACHINE
    struct.pack_into("<H", data, pe + 4, FOREIGN_MACHINE)
    return bytes(data)


class Record:
    """A runtime an installer recorded: below ROOTS[root]\\key, the value
    named value in subkey, holding data (.reg syntax)."""

    def __init__(self, root, key, subkey, value, data):
        self.root, self.key, self.subkey, self.value, self.data = root, key, subkey, value, data

    def reg(self):
        return '[%s\\%s\\%s]\n"%s"=%s\n' % (ROOTS[self.root], self.key, self.subkey, self.value, self.data)

    def origin(self):
        """The key and value as the launch trace names them."""
        root = "HKCU" if self.root == "HKCU" else "HKLM"
        return "%s\\SOFTWARE\\%s\\%s value %s" % (root, self.key, self.subkey, self.value)


def record(root, key, subkey, value, home, trailing=""):
    return Record(root, key, subkey, value, reg_string(home + trailing))


class SystemRuntimeCase(LauncherCase):
    _written = None  # the registry text last written in this class's run

    def setUp(self):
        super().setUp()
        self.trace_file = self.path("trace.txt")
        self.stub_jvm = STUB_JVM
        self.foreign = self.write(foreign_library(STUB_JVM), "foreign.dll")

    def registry(self, *records):
        """Only these records among the installers' keys (both views and
        HKCU), no registered runtime, no heap setting; written only when it
        changed, in one regedit run."""
        text = "REGEDIT4\n\n" + relay.relay_include_reg(RELAY_EXTRA) + "\n"
        for base in filter(None, (OWN_VIEW, OTHER_VIEW)):
            text += "[-%s\\JavaSoft]\n\n[-%s\\Korvane]\n\n" % (base, base)
        for base in filter(None, ROOTS.values()):
            for key in winebench.INSTALLER_KEYS:
                text += "[-%s\\%s]\n\n" % (base, key.split("\\", 1)[1])
        text += "\n".join(r if isinstance(r, str) else r.reg() for r in records) + "\n"
        if type(self)._written == text:
            return
        self.regedit(text, loader=REGEDIT_LOADER)
        type(self)._written = text

    def home(self, name, *libraries):
        """A runtime home in the scratch folder with the stub at each of
        libraries (relative paths; a foreign library where one is given as
        (path, True)); returns its DOS path."""
        for library in libraries:
            path, foreign = library if isinstance(library, tuple) else (library, False)
            self.place(self.foreign if foreign else self.stub_jvm, name, *path.split("\\"))
        os.makedirs(self.path(name), exist_ok=True)
        return dos_path(self.path(name))

    def java_exe(self, home):
        """A java.exe (any file) in the bin folder of home (a DOS path in the
        scratch folder); returns that bin folder's DOS path."""
        name = home[len(dos_path(self.dir)) + 1:]
        self.write(b"MZ java", *name.split("\\"), "bin", "java.exe")
        return home + "\\bin"

    def search(self, env=None, trace=False):
        """Launches with the trace on; returns (trace lines without their
        stamps, library loaded or None, the run). With a library loaded, main
        must have run with the argument given."""
        if os.path.exists(self.trace_file):
            os.remove(self.trace_file)
        full_env = {"QUENLET_TRACE": dos_path(self.trace_file)}
        full_env.update(env or {})
        result, log = self.launch(["x"], env=full_env, trace=trace)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        with open(self.trace_file, "rb") as f:
            lines = [line.split(" ", 1)[1] for line in f.read().decode("latin-1").splitlines()]
        loaded = [line[len('library "'):-len('" loaded')] for line in lines
                  if line.startswith("library ") and line.endswith(" loaded")]
        if loaded:
            self.assertEqual(main_arguments(log), ["x"], lines)
            return lines, loaded[0], result
        self.assertIn('dialog "Java not found." "Cannot find compatible Java VM."', lines)
        return lines, None, result

    @staticmethod
    def system_lines(lines):
        return [line for line in lines if line.startswith("system runtime")]

    def assertTaken(self, lines, loaded, source, library):
        """library was found by source, taken and loaded."""
        self.assertEqual(loaded, library, "\n".join(lines))
        taken = '%s "%s": taken' % (source, library)
        self.assertTrue(any(line == taken or line.startswith(taken + ",") for line in lines), "\n".join(lines))


class InstallerKeyTest(SystemRuntimeCase):
    def test_each_installer_key_form(self):
        # name, how the installer records it (a function of the home), layout below the home
        v = "Eclipse Adoptium\\JDK"
        cases = [
            ("Oracle JDK 11 and later", lambda h: record("HKLM", "JavaSoft\\JDK", "21.0.1", "JavaHome", h), MODERN),
            ("Oracle JRE of Java 9", lambda h: record("HKLM", "JavaSoft\\JRE", "9.0.4", "JavaHome", h), MODERN),
            ("Oracle JDK 8", lambda h: record("HKLM", "JavaSoft\\Java Development Kit", "1.8.0_392", "JavaHome", h),
             JDK8),
            ("Oracle JRE 8", lambda h: record("HKLM", "JavaSoft\\Java Runtime Environment", "1.8.0_392", "JavaHome",
                                              h), JRE8),
            ("Temurin MSI, home with a trailing backslash",
             lambda h: record("HKLM", v, "21.0.5.11\\hotspot\\MSI", "Path", h, "\\"), MODERN),
            ("Temurin JRE MSI", lambda h: record("HKLM", "Eclipse Adoptium\\JRE", "17.0.9.9\\hotspot\\MSI", "Path",
                                                 h, "\\"), MODERN),
            ("Eclipse Foundation MSI", lambda h: record("HKLM", "Eclipse Foundation\\JDK", "16.0.2.7\\hotspot\\MSI",
                                                        "Path", h, "\\"), MODERN),
            ("AdoptOpenJDK OpenJ9 MSI", lambda h: record("HKLM", "AdoptOpenJDK\\JDK", "11.0.11.9\\openj9\\MSI",
                                                         "Path", h, "\\"), MODERN),
            ("AdoptOpenJDK JRE 8 MSI", lambda h: record("HKLM", "AdoptOpenJDK\\JRE", "8.0.292.10\\hotspot\\MSI",
                                                        "Path", h, "\\"), JRE8),
            ("Temurin-named MSI", lambda h: record("HKLM", "Temurin\\JDK", "17.0.1.12\\hotspot\\MSI", "Path", h),
             MODERN),
            ("Semeru MSI", lambda h: record("HKLM", "Semeru\\JRE", "17.0.8.1\\openj9\\MSI", "Path", h, "\\"), MODERN),
            ("Microsoft MSI", lambda h: record("HKLM", "Microsoft\\JDK", "21.0.1.12\\hotspot\\MSI", "Path", h, "\\"),
             MODERN),
            ("Azul Zulu", lambda h: record("HKLM", "Azul Systems\\Zulu", "zulu-17", "InstallationPath", h, "\\"),
             MODERN),
            ("Azul Zulu 32-bit, Java 8", lambda h: record("HKLM", "Azul Systems\\Zulu 32-bit", "zulu-8",
                                                          "InstallationPath", h, "\\"), JDK8),
            ("BellSoft Liberica", lambda h: record("HKLM", "BellSoft\\Liberica", "Liberica JDK 17 Full",
                                                   "InstallationPath", h, "\\"), MODERN),
            ("SapMachine", lambda h: record("HKLM", "SapMachine\\JDK", "17", "JavaHome", h), MODERN),
            ("per-user Temurin", lambda h: record("HKCU", v, "21.0.5.11\\hotspot\\MSI", "Path", h, "\\"), MODERN),
            ("per-user Zulu", lambda h: record("HKCU", "Azul Systems\\Zulu", "zulu-21", "InstallationPath", h),
             MODERN),
            ("an expandable string, taken as written",
             lambda h: Record("HKLM", "JavaSoft\\JDK", "17", "JavaHome",
                              "hex(2):" + ",".join("%02x" % b for b in h.encode("latin-1") + b"\0")), MODERN),
        ]
        for index, (name, recorded, layout) in enumerate(cases):
            with self.subTest(name):
                home = self.home("home%d" % index, layout)
                entry = recorded(home)
                self.registry(entry)
                lines, loaded, _ = self.search()
                self.assertEqual(self.system_lines(lines)[0], 'system runtime: home "%s" from %s'
                                 % (home, entry.origin()))
                self.assertTaken(lines, loaded, "system runtime", home + "\\" + layout)

    def test_registry_view_of_the_exe(self):
        # A record in the other architecture's view is for that
        # architecture's programs: this exe never sees it.
        if OTHER_VIEW is None:
            self.skipTest("a 32-bit prefix has one registry view")
        home = self.home("home", MODERN, JRE8)
        msi = "21.0.5.11\\hotspot\\MSI"
        other = record("other view", "Eclipse Adoptium\\JDK", msi, "Path", home, "\\")
        self.registry(other)
        lines, loaded, _ = self.search()
        self.assertIsNone(loaded)
        self.assertEqual(self.system_lines(lines), ["system runtime: none"])
        # Both views: the exe's own record is the one it reads.
        own_home = self.home("own", MODERN)
        self.registry(other, record("HKLM", "Eclipse Adoptium\\JDK", msi, "Path", own_home, "\\"))
        lines, loaded, _ = self.search()
        self.assertTaken(lines, loaded, "system runtime", own_home + "\\" + MODERN)

    def test_order_of_the_recorded_homes(self):
        # name, records (each a function of its home's name), the homes tried in order; the
        # last is the one taken, those before it have no runtime.
        def rec(root, key, subkey, value="JavaHome"):
            return lambda home: record(root, key, subkey, value, home)
        adoptium = "Eclipse Adoptium\\JDK"
        cases = [
            ("newest version first across keys",
             {"a": rec("HKLM", "JavaSoft\\JDK", "17.0.2"), "b": rec("HKLM", adoptium, "21.0.5.11\\hotspot\\MSI", "Path"),
              "c": rec("HKLM", "SapMachine\\JDK", "11.0.22")},
             ["b", "a"]),
            ("1.8.0_392 is Java 8, older than zulu-11; fields compared as numbers",
             {"old": rec("HKLM", "JavaSoft\\Java Runtime Environment", "1.8.0_392"),
              "zulu": rec("HKLM", "Azul Systems\\Zulu", "zulu-11", "InstallationPath"),
              "ten": rec("HKLM", "JavaSoft\\JDK", "11.0.10"), "nine": rec("HKLM", "SapMachine\\JDK", "11.0.9")},
             ["ten", "nine", "zulu", "old"]),
            ("a per-user install of a newer version before a machine-wide one",
             {"machine": rec("HKLM", adoptium, "17.0.9.9\\hotspot\\MSI", "Path"),
              "user": rec("HKCU", adoptium, "21.0.5.11\\hotspot\\MSI", "Path")},
             ["user", "machine"]),
            ("equal versions: HKLM before HKCU",
             {"user": rec("HKCU", adoptium, "21.0.5.11\\hotspot\\MSI", "Path"),
              "machine": rec("HKLM", adoptium, "21.0.5.11\\hotspot\\MSI", "Path")},
             ["machine", "user"]),
            ("equal versions: the keys' order, JavaSoft before SapMachine; hotspot before openj9",
             {"sap": rec("HKLM", "SapMachine\\JDK", "17"), "oracle": rec("HKLM", "JavaSoft\\JDK", "17"),
              "j9": rec("HKLM", "Semeru\\JDK", "17\\openj9\\MSI", "Path"),
              "hs": rec("HKLM", "Semeru\\JDK", "17\\hotspot\\MSI", "Path")},
             ["oracle", "hs", "j9", "sap"]),
        ]
        for number, (name, records, tried) in enumerate(cases):
            with self.subTest(name):
                homes = {}
                for label in records:
                    homes[label] = self.home("case%d-%s" % (number, label),
                                             *([MODERN] if label == tried[-1] else []))
                entries = {label: make(homes[label]) for label, make in records.items()}
                self.registry(*entries.values())
                lines, loaded, _ = self.search()
                announced = [line for line in self.system_lines(lines) if ": home " in line]
                self.assertEqual(announced, ['system runtime: home "%s" from %s' % (homes[label], entries[label].origin())
                                             for label in tried])
                self.assertTaken(lines, loaded, "system runtime", homes[tried[-1]] + "\\" + MODERN)

    def test_values_passed_over_for_the_next(self):
        # The newest record is unusable; the next one is taken.
        good = self.home("good", MODERN)
        empty_home = self.home("empty")  # no runtime below it
        key, msi = "Eclipse Adoptium\\JDK", "21.0.5.11\\hotspot\\MSI"
        origin = "HKLM\\SOFTWARE\\%s\\%s value Path" % (key, msi)
        cases = [
            # name, the newest record's .reg text, its trace line
            ("value missing", "[%s\\%s\\%s]\n\"Other\"=\"x\"\n" % (OWN_VIEW, key, msi), origin + " not read, error 2"),
            ("empty string", "[%s\\%s\\%s]\n\"Path\"=\"\"\n" % (OWN_VIEW, key, msi), origin + ": empty, passed over"),
            ("a backslash alone", "[%s\\%s\\%s]\n\"Path\"=\"\\\\\"\n" % (OWN_VIEW, key, msi),
             origin + ": empty, passed over"),
            ("binary", "[%s\\%s\\%s]\n\"Path\"=hex:5a,3a,5c,00\n" % (OWN_VIEW, key, msi),
             origin + ": not a string, passed over"),
            ("a number", "[%s\\%s\\%s]\n\"Path\"=dword:00000001\n" % (OWN_VIEW, key, msi),
             origin + ": not a string, passed over"),
            # 260 characters and the terminator do not fit a path buffer.
            ("260 characters", "[%s\\%s\\%s]\n\"Path\"=%s\n" % (OWN_VIEW, key, msi, reg_string("Z:\\" + "x" * 257)),
             origin + " not read, error 234, 261 bytes"),
            ("a home without a runtime", record("HKLM", key, msi, "Path", empty_home).reg(),
             'system runtime: home "%s" from %s' % (empty_home, origin)),
        ]
        older = record("HKLM", "JavaSoft\\JDK", "17.0.2", "JavaHome", good)
        for name, newest, line in cases:
            with self.subTest(name):
                self.registry(newest, older)
                lines, loaded, _ = self.search()
                system = self.system_lines(lines)
                self.assertEqual(system[0], "system runtime: " + line if not line.startswith("system") else line)
                self.assertIn('system runtime: home "%s" from %s' % (good, older.origin()), system)
                self.assertTaken(lines, loaded, "system runtime", good + "\\" + MODERN)

    def test_every_file_and_key_opened_is_closed(self):
        # Records of several keys and roots, foreign and missing libraries
        # among them: the relay trace shows each key opened with read access
        # and no view flag, and every key and file closed again.
        good = self.home("good", MODERN)
        foreign = self.home("foreign", (MODERN, True))
        self.registry(record("HKLM", "JavaSoft\\JDK", "21", "JavaHome", foreign),
                      record("HKCU", "Azul Systems\\Zulu", "zulu-22", "InstallationPath", self.home("none")),
                      record("HKLM", "Microsoft\\JDK", "17.0.1\\hotspot\\MSI", "Path", good),
                      "[%s\\SapMachine\\JDK\\25]\n\"JavaHome\"=hex:00\n" % OWN_VIEW)
        lines, loaded, result = self.search(trace=True)
        self.assertTaken(lines, loaded, "system runtime", good + "\\" + MODERN)
        calls = result.calls
        opened = [c for c in calls if c.name == "RegOpenKeyExA" and c.retval == 0]
        self.assertTrue(all(c.args[3] == 0x20019 for c in calls if c.name == "RegOpenKeyExA"), calls)
        self.assertEqual(len(opened), len([c for c in calls if c.name == "RegCloseKey"]), calls)
        self.assertTrue(any(c.name == "RegEnumKeyExA" for c in calls), calls)
        files = [c.retval & INVALID_HANDLE for c in calls if c.name == "CreateFileW"
                 and c.retval & INVALID_HANDLE != INVALID_HANDLE]
        closed = [c.args[0] & INVALID_HANDLE for c in calls if c.name == "CloseHandle"]
        self.assertTrue(files, calls)
        self.assertEqual([f for f in files if f not in closed], [], calls)


class ForeignLibraryTest(SystemRuntimeCase):
    """A library built for the other architecture is passed over as if it
    were missing, and the search goes on."""

    def passed_over(self, source, library):
        return '%s "%s": built for %s, not for this process\'s %s: passed over' % (
            source, library, FOREIGN_NAME, OWN_NAME)

    def test_foreign_library_in_each_source_passed_over(self):
        beside = winebench.BESIDE_LAYOUTS
        home_layouts = winebench.HOME_LAYOUTS
        cases = [
            # name, set up: returns (environment, library taken, source taken, libraries passed over by source)
            ("beside the exe: the next layout", lambda: self.beside_case(beside)),
            ("below JAVA_HOME: the next layout", lambda: self.java_home_case(home_layouts)),
            ("beside the exe and below JAVA_HOME: on to the system runtime", self.across_case),
            ("from the registry: the next home, then the next layout below it", self.registry_case),
        ]
        for name, setup in cases:
            with self.subTest(name):
                env, library, source, passed = setup()
                lines, loaded, _ = self.search(env=env)
                self.assertTaken(lines, loaded, source, library)
                for passed_source, passed_library in passed:
                    self.assertIn(self.passed_over(passed_source, passed_library), lines)

    def beside_case(self, beside):
        self.registry()
        self.place(self.foreign, "Quenlet App", *beside[0].split("\\")[1:])
        self.place(STUB_JVM, "Quenlet App", *beside[1].split("\\")[1:])
        return ({}, self.dos_app + beside[1], "runtime beside the launcher",
                [("runtime beside the launcher", self.dos_app + beside[0])])

    def clear_beside(self):
        shutil.rmtree(os.path.join(self.app, "jre"), ignore_errors=True)

    def java_home_case(self, layouts):
        self.clear_beside()
        self.registry()
        home = self.home("jh", (layouts[0][1:], True), (layouts[1][1:], True), layouts[2][1:])
        return ({"JAVA_HOME": home}, home + layouts[2], "JAVA_HOME runtime",
                [("JAVA_HOME runtime", home + layouts[0]), ("JAVA_HOME runtime", home + layouts[1])])

    def across_case(self):
        self.clear_beside()
        for layout in winebench.BESIDE_LAYOUTS:
            self.place(self.foreign, "Quenlet App", *layout.split("\\")[1:])
        java_home = self.home("jh-foreign", (MODERN, True))
        good = self.home("across-good", MODERN)
        self.registry(record("HKLM", "JavaSoft\\JDK", "17", "JavaHome", good))
        return ({"JAVA_HOME": java_home}, good + "\\" + MODERN, "system runtime",
                [("runtime beside the launcher", self.dos_app + winebench.BESIDE_LAYOUTS[0]),
                 ("JAVA_HOME runtime", java_home + "\\" + MODERN)])

    def registry_case(self):
        self.clear_beside()
        newest = self.home("reg-foreign", (MODERN, True))
        # Java 8's layout before the server VM (32 bits), or the JDK's jre
        # folder first (64 bits): a foreign library there, our own below.
        mixed = self.home("reg-mixed", (JDK8, True), MODERN)
        self.registry(record("HKLM", "Microsoft\\JDK", "21.0.1.12\\hotspot\\MSI", "Path", newest, "\\"),
                      record("HKCU", "JavaSoft\\JDK", "17.0.2", "JavaHome", mixed))
        return ({}, mixed + "\\" + MODERN, "system runtime",
                [("system runtime", newest + "\\" + MODERN), ("system runtime", mixed + "\\" + JDK8)])

    def test_registered_runtime_is_used_as_it_is(self):
        # The registered RuntimeLib is not tested: a foreign one is taken,
        # fails to load with error 193, and no other runtime is tried.
        good = self.home("good", MODERN)
        key = "JavaSoft\\Java Runtime Environment"
        self.registry('[%s\\%s]\n"CurrentVersion"="1.8"\n\n[%s\\%s\\1.8]\n"RuntimeLib"=%s\n'
                      % (OWN_VIEW, key, OWN_VIEW, key, reg_string(dos_path(self.foreign))),
                      record("HKLM", "JavaSoft\\JDK", "17", "JavaHome", good))
        result, log = self.launch(["x"], env={"QUENLET_TRACE": dos_path(self.trace_file)}, trace=True)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(dialogs(result.calls), [("Can't load jvm.dll.", "Error", 0, winebench.DIALOG_STYLE, -1)])
        with open(self.trace_file, "rb") as f:
            text = f.read().decode("latin-1")
        self.assertIn('library "%s" not loaded: "error 193"' % dos_path(self.foreign), text)
        self.assertNotIn("system runtime", text)
        self.assertEqual(log, [])


class PathTest(SystemRuntimeCase):
    """java.exe on PATH: Wine puts WINEPATH before the prefix's PATH."""

    def test_java_exe_on_path(self):
        self.registry()
        real = self.home("real", MODERN)
        real_bin = self.java_exe(real)
        # Oracle's javapath: a folder of links to the real commands.
        os.makedirs(self.path("javapath"))
        os.symlink(self.path("real", "bin", "java.exe"), self.path("javapath", "java.exe"))
        no_runtime_bin = self.java_exe(self.home("wrapper"))
        absolute_bin = self.java_exe(self.home("absolute", MODERN))
        # A runtime below the current folder, which a relative entry names.
        relative = os.path.join(self.neutral, "rel")
        os.makedirs(os.path.join(relative, "bin", "server"), exist_ok=True)
        shutil.copyfile(STUB_JVM, os.path.join(relative, "bin", "server", "jvm.dll"))
        with open(os.path.join(relative, "bin", "java.exe"), "wb") as f:
            f.write(b"MZ")
        self.addCleanup(shutil.rmtree, relative, True)
        link = dos_path(self.path("javapath"))
        # A java.exe in a folder not named bin: were the folder above it its
        # home, the runtime below the scratch folder would be found.
        not_bin = dos_path(self.path("tools"))
        self.write(b"MZ", "tools", "java.exe")
        self.place(STUB_JVM, *MODERN.split("\\"))
        cases = [
            # name, WINEPATH, home found (None: none), the PATH entry it came from, homes passed over
            ("the entry itself", real_bin, real, real_bin, []),
            ("in quotes", '"%s"' % real_bin, real, real_bin, []),
            ("a link in another folder: the home above the real bin", link, real, link, []),
            ("a java.exe with no runtime below its home, then the next",
             "%s;%s" % (no_runtime_bin, real_bin), real, real_bin, [(no_runtime_bin[:-4], no_runtime_bin)]),
            ("an entry that is no bin folder, then the next", "%s;%s" % (not_bin, link), real, link, []),
            ("a relative entry never counts", "rel\\bin;.\\rel\\bin", None, None, []),
            ("a relative entry before an absolute one", "rel\\bin;" + absolute_bin,
             absolute_bin[:-4], absolute_bin, []),
        ]
        for name, winepath, home, entry, passed in cases:
            with self.subTest(name):
                lines, loaded, _ = self.search(env={"WINEPATH": winepath})
                system = self.system_lines(lines)
                for passed_home, passed_entry in passed:
                    self.assertIn('system runtime: home "%s" from PATH entry "%s"' % (passed_home, passed_entry),
                                  system)
                if home is None:
                    self.assertIsNone(loaded, lines)
                    self.assertEqual(system, ["system runtime: none"])
                    continue
                self.assertIn('system runtime: home "%s" from PATH entry "%s"' % (home, entry), system)
                self.assertTaken(lines, loaded, "system runtime", home + "\\" + MODERN)

    def test_path_before_the_registry_and_each_home_tried_once(self):
        on_path = self.home("path-home", MODERN)
        path_bin = self.java_exe(on_path)
        recorded = self.home("recorded", MODERN)
        self.registry(record("HKLM", "Eclipse Adoptium\\JDK", "99.0.0\\hotspot\\MSI", "Path", recorded, "\\"))
        lines, loaded, _ = self.search(env={"WINEPATH": path_bin})
        self.assertTaken(lines, loaded, "system runtime", on_path + "\\" + MODERN)
        self.assertNotIn(recorded, "\n".join(lines))
        # The home on PATH has no runtime and is recorded too: tried once.
        os.remove(self.path("path-home", *MODERN.split("\\")))
        self.registry(record("HKLM", "Eclipse Adoptium\\JDK", "99.0.0\\hotspot\\MSI", "Path", on_path, "\\"),
                      record("HKLM", "JavaSoft\\JDK", "17", "JavaHome", recorded))
        lines, loaded, _ = self.search(env={"WINEPATH": path_bin})
        msi = "HKLM\\SOFTWARE\\Eclipse Adoptium\\JDK\\99.0.0\\hotspot\\MSI value Path"
        self.assertEqual([line for line in self.system_lines(lines) if ": home " in line], [
            'system runtime: home "%s" from PATH entry "%s"' % (on_path, path_bin),
            'system runtime: home "%s" from %s: tried already' % (on_path, msi),
            'system runtime: home "%s" from HKLM\\SOFTWARE\\JavaSoft\\JDK\\17 value JavaHome' % recorded])
        self.assertTaken(lines, loaded, "system runtime", recorded + "\\" + MODERN)


class SpecifiedSourcesFirstTest(SystemRuntimeCase):
    """The runtime beside the exe, the registered runtime and JAVA_HOME each
    win over a system runtime on PATH and in the registry, which are then
    never looked at."""

    def test_specified_sources_win(self):
        system = self.home("system", MODERN)
        path_bin = self.java_exe(system)
        registered = self.home("registered", JDK8)
        java_home = self.home("java-home", MODERN)
        key = "JavaSoft\\Java Runtime Environment"
        registration = ('[%s\\%s]\n"CurrentVersion"="1.8"\n\n[%s\\%s\\1.8]\n"RuntimeLib"=%s\n'
                        % (OWN_VIEW, key, OWN_VIEW, key, reg_string(registered + "\\" + JDK8)))
        installed = record("HKLM", "Eclipse Adoptium\\JDK", "21.0.5.11\\hotspot\\MSI", "Path", system, "\\")
        cases = [
            # name, bundled, registered, JAVA_HOME, library, source
            ("beside the exe", True, True, True, self.dos_app + winebench.BESIDE_LAYOUTS[0],
             "runtime beside the launcher"),
            ("registered", False, True, True, registered + "\\" + JDK8, "registered runtime"),
            ("JAVA_HOME", False, False, True, java_home + "\\" + MODERN, "JAVA_HOME runtime"),
        ]
        for name, bundled, is_registered, with_java_home, library, source in cases:
            with self.subTest(name):
                if bundled:
                    self.bundle()
                else:
                    shutil.rmtree(os.path.join(self.app, "jre"), ignore_errors=True)
                self.registry(*([registration] if is_registered else []), installed)
                env = {"WINEPATH": path_bin}
                if with_java_home:
                    env["JAVA_HOME"] = java_home
                lines, loaded, _ = self.search(env=env)
                self.assertTaken(lines, loaded, source, library)
                self.assertEqual(self.system_lines(lines), [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv, testRunner=unittest.TextTestRunner(stream=sys.stdout, verbosity=2))
