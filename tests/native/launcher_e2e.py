#!/usr/bin/env python3
"""End-to-end tests of the built native launcher on a real Java runtime.

Each test lays out an application folder the way a user ships one (the
launcher, jre/, build/ and lib/ jars) in a temporary folder, runs it with a
controlled environment and checks what the Java application received, the
dialogs on standard error and the exit status.

Usage: launcher_e2e.py LAUNCHER RUNTIME JAR_FOLDER
"""
import os
import platform
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import app_folder
from app_folder import App

LAUNCHER = RUNTIME = JARS = None  # set from the command line
# The benchmark's stub libjvm.so, printing the path it was loaded from.
STUB_LIBJVM = os.environ.get("QUENLET_STUB_LIBJVM", "")
# The JDK's name for this machine's architecture in its JDK 8 layouts.
JDK_ARCH = {"x86_64": "amd64", "i686": "i386", "i386": "i386", "aarch64": "aarch64"}.get(platform.machine())

class LauncherTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="quenlet-e2e-")
        self.app = App(self.tmp)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def assertRan(self, result, app=None):
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stderr, b"")
        return (app or self.app).read_report()

    def assertDialog(self, result, dialog):
        """Exactly one dialog, this one; the VM may print messages of its own."""
        self.assertEqual(result.returncode, 0)
        dialogs = [line for line in result.stderr.decode(errors="replace").splitlines()
                   if line.startswith(("Error: ", "Java not found.: "))]
        self.assertEqual(dialogs, [dialog])


class ClassPathAndArguments(LauncherTest):
    def test_class_path_by_where_the_jars_are(self):
        a = self.app
        a.bundle_runtime()
        f = a.folder
        cases = [
            ("build only", [("build", "good")], f"{f}:{f}/build/good.jar:"),
            ("lib only", [("lib", "good")], f"{f}::{f}/lib/good.jar"),
            ("both", [("build", "good"), ("lib", "good")], f"{f}:{f}/build/good.jar:{f}/lib/good.jar"),
        ]
        for name, jars, expected in cases:
            with self.subTest(name):
                shutil.rmtree(os.path.join(f, "build"), ignore_errors=True)
                shutil.rmtree(os.path.join(f, "lib"), ignore_errors=True)
                for folder, fixture in jars:
                    a.add_jar(folder, fixture)
                self.assertEqual(self.assertRan(a.run())["class.path"], expected)

    def test_jars_in_byte_order(self):
        a = self.app
        a.bundle_runtime()
        a.add_jar("lib", "good", "b.jar")
        a.add_jar("lib", "good", "B.jar")
        a.add_jar("lib", "good", "a-1.jar")
        f = a.folder
        self.assertEqual(self.assertRan(a.run())["class.path"], f"{f}::{f}/lib/B.jar:{f}/lib/a-1.jar:{f}/lib/b.jar")

    def test_no_jars_means_no_main_class(self):
        self.app.bundle_runtime()
        self.assertDialog(self.app.run(), "Error: Cannot find main class.")

    def test_arguments_arrive_exactly(self):
        a = self.app
        a.bundle_runtime()
        a.add_jar("lib", "good")
        args = ["hello world", "", 'say "hi"', "C:\\Program Files\\", "caf\u00e9", "it\u2019s", "\U0001F600"]
        report = self.assertRan(a.run(*args))
        self.assertEqual(report["count"], str(len(args)))
        expected = ["".join(c if 0x20 <= ord(c) < 0x7F and c != "\\" else
                            "".join(f"\\u{u:04x}" for u in _utf16(c)) for c in arg) for arg in args]
        self.assertEqual(report["arg"], expected)

    def test_temp_folder_and_default_heap(self):
        a = self.app
        a.bundle_runtime()
        a.add_jar("build", "good")
        report = self.assertRan(a.run())
        self.assertEqual(report["tmpdir"], os.path.join(a.folder, "temp"))
        self.assertEqual(report["tmpdir.exists"], "true")
        self.assertTrue(48 <= int(report["max.heap.mib"]) <= 64, report["max.heap.mib"])


def _utf16(c):
    data = c.encode("utf-16-be")
    return [int.from_bytes(data[i:i + 2], "big") for i in range(0, len(data), 2)]


class HeapSetting(LauncherTest):
    def test_maxheap_from_the_registry(self):
        a = self.app
        a.bundle_runtime()
        a.add_jar("lib", "good")
        for data, low, high in [(b"\x00\x02\x00\x00", 400, 512), (b"\x00\x02", 400, 512), (b"\x80", 100, 128),
                                (b"\x00\x01\x00\x00\x00", 48, 64)]:
            with self.subTest(data=data):
                a.set_value("Software\\Korvane", "maxheap", data)
                heap = int(self.assertRan(a.run())["max.heap.mib"])
                self.assertTrue(low <= heap <= high, heap)

    def test_zero_heap_is_refused_by_the_vm(self):
        a = self.app
        a.bundle_runtime()
        a.add_jar("lib", "good")
        a.set_value("Software\\Korvane", "maxheap", b"\x00\x00\x00\x00")
        self.assertDialog(a.run(), "Error: Cannot load Java VM.")


class RuntimeSources(LauncherTest):
    def test_runtime_from_java_home(self):
        self.app.add_jar("lib", "good")
        self.assertRan(self.app.run(java_home=RUNTIME))

    def test_registered_runtime_from_version_1_4_on(self):
        key = "Software\\JavaSoft\\Java Runtime Environment"
        library = os.path.join(RUNTIME, "lib", "server", "libjvm.so").encode()
        for version, used in ((b"17", True), (b"1.3.1", False)):
            with self.subTest(version=version):
                a = App(tempfile.mkdtemp(dir=self.tmp))
                a.add_jar("lib", "good")
                a.set_value(key, "CurrentVersion", version)
                a.set_value(key + "\\" + version.decode(), "RuntimeLib", library)
                if used:
                    self.assertRan(a.run(), a)
                else:
                    app_folder.require_no_default_runtime(self)
                    self.assertDialog(a.run(), "Java not found.: Cannot find compatible Java VM.")

    def test_no_runtime(self):
        app_folder.require_no_default_runtime(self)
        self.app.add_jar("lib", "good")
        self.assertDialog(self.app.run(), "Java not found.: Cannot find compatible Java VM.")
        self.assertFalse(os.path.exists(os.path.join(self.app.folder, "temp")))

    def test_runtime_library_that_does_not_load(self):
        a = self.app
        a.add_jar("lib", "good")
        server = os.path.join(a.folder, "jre", "lib", "server")
        os.makedirs(server)
        with open(os.path.join(server, "libjvm.so"), "wb") as f:
            f.write(b"not a library")
        self.assertDialog(a.run(), "Error: Can't load jvm.dll.")
        self.assertFalse(os.path.exists(os.path.join(a.folder, "temp")))


class SystemRuntime(LauncherTest):
    """With no runtime beside the launcher, none registered and JAVA_HOME
    unset: the runtime of the java on PATH, as a shell user reaches it."""

    def path_to_runtime(self):
        """A PATH folder whose java is a chain of two links to the runtime's
        bin/java, as Debian's alternatives are."""
        alternatives = os.path.join(self.tmp, "alternatives")
        os.makedirs(alternatives)
        os.symlink(os.path.join(RUNTIME, "bin", "java"), os.path.join(alternatives, "java"))
        folder = os.path.join(self.tmp, "usr-bin")
        os.makedirs(folder)
        os.symlink(os.path.join(alternatives, "java"), os.path.join(folder, "java"))
        return folder

    def test_java_on_path_through_a_chain_of_links(self):
        self.app.add_jar("lib", "good")
        report = self.assertRan(self.app.run(path=self.path_to_runtime()))
        self.assertEqual(report["java.home"], os.path.realpath(RUNTIME))

    def test_a_java_that_is_a_script_is_passed_over(self):
        self.app.add_jar("lib", "good")
        runtime_path = self.path_to_runtime()
        # A script in a bin/ folder with no runtime around it, and one in a
        # folder that is not bin/: both come first on PATH.
        for relative in ("wrapper/bin", "scripts"):
            with self.subTest(relative):
                folder = os.path.join(self.tmp, relative)
                os.makedirs(folder)
                script = os.path.join(folder, "java")
                with open(script, "w") as f:
                    f.write("#!/bin/sh\nexec true\n")
                os.chmod(script, 0o755)
                report = self.assertRan(self.app.run(path=folder + ":" + runtime_path))
                self.assertEqual(report["java.home"], os.path.realpath(RUNTIME))


class RuntimeFolders(LauncherTest):
    """With PATH holding no java and nothing else to find: the runtimes that
    users' tools keep below $HOME (a temporary folder here), as a launch from
    a desktop menu must find them."""

    def setUp(self):
        super().setUp()
        self.home = os.path.join(self.tmp, "home")
        self.app.add_jar("lib", "good")

    def link_home(self, relative):
        """A runtime home at $HOME/relative: a link to the test's runtime."""
        path = os.path.join(self.home, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.symlink(RUNTIME, path)
        return path

    def copy_home(self, relative, version):
        """A home of its own with a release file of that version, its lib/ a
        link to the test's runtime's."""
        path = os.path.join(self.home, relative)
        os.makedirs(path)
        with open(os.path.join(path, "release"), "w") as f:
            f.write('IMPLEMENTOR="test"\nJAVA_VERSION="%s"\n' % version)
        os.symlink(os.path.join(RUNTIME, "lib"), os.path.join(path, "lib"))
        return path

    def run_traced(self):
        trace = os.path.join(self.tmp, "trace.txt")
        if os.path.exists(trace):
            os.remove(trace)
        report = self.assertRan(self.app.run(extra_env={"HOME": self.home, "QUENLET_TRACE": trace}))
        return report, app_folder.check_trace(trace)

    def test_each_tools_folder(self):
        cases = [
            # SDKMAN's current comes before the distribution's default, so
            # it needs no hidden system folders.
            ("SDKMAN's current", ".sdkman/candidates/java/current", False),
            ("asdf", ".asdf/installs/java/temurin-17.0.9+9", True),
            ("~/.jdks", ".jdks/jbr-17.0.9", True),
        ]
        for name, relative, needs_hiding in cases:
            with self.subTest(name):
                if needs_hiding:
                    app_folder.require_no_default_runtime(self)
                shutil.rmtree(self.home, ignore_errors=True)
                if relative.endswith("current"):
                    self.link_home(".sdkman/candidates/java/17.0.9-tem")
                    os.symlink("17.0.9-tem", os.path.join(self.home, relative))
                else:
                    self.link_home(relative)
                report, lines = self.run_traced()
                self.assertEqual(report["java.home"], os.path.realpath(RUNTIME))
                taken = [line for line in lines if line.endswith(": taken")]
                self.assertEqual(len(taken), 1, lines)
                self.assertIn('system runtime "%s/lib/server/libjvm.so"' % os.path.realpath(RUNTIME), taken[0])
                homes = [line for line in lines if " system runtime: home " in line]
                self.assertIn(os.path.join(self.home, relative), homes[-1])

    def test_the_newest_of_two_homes(self):
        app_folder.require_no_default_runtime(self)
        # asdf's folder is searched before ~/.jdks: only the versions put
        # the newer one first.
        self.copy_home(".asdf/installs/java/old", "11.0.2")
        newer = self.copy_home(".jdks/newer", "17.0.99")
        _, lines = self.run_traced()
        taken = [line for line in lines if line.endswith(": taken")]
        self.assertEqual(len(taken), 1, lines)
        self.assertIn('system runtime "%s/lib/server/libjvm.so": taken' % newer, taken[0])


def foreign_elf_header(kind):
    """The first 64 bytes of an ELF library this process cannot load: of the
    other class ("class") or of another machine ("machine"). It is never
    loaded, so the header alone is enough."""
    own_class = 2 if sys.maxsize > 2 ** 32 else 1
    own_machine = {"x86_64": 62, "aarch64": 183, "i686": 3, "i386": 3}.get(platform.machine(), 62)
    elf_class = (3 - own_class) if kind == "class" else own_class
    machine = own_machine if kind == "class" else (183 if own_machine != 183 else 62)
    header = b"\x7fELF" + bytes([elf_class, 1, 1]) + bytes(9) + struct.pack("<HH", 3, machine)
    return header + bytes(64 - len(header))


class ForeignRuntimeLibrary(LauncherTest):
    """A libjvm.so built for another machine would not load: the search
    passes over it as if it were missing and goes on to the next candidate."""

    def place_foreign(self, folder, kind):
        os.makedirs(os.path.join(folder, "lib", "server"), exist_ok=True)
        with open(os.path.join(folder, "lib", "server", "libjvm.so"), "wb") as f:
            f.write(foreign_elf_header(kind))

    def test_passed_over_beside_the_launcher_and_below_java_home(self):
        for kind in ("class", "machine"):
            with self.subTest("beside the launcher", kind=kind):
                a = App(tempfile.mkdtemp(dir=self.tmp))
                a.add_jar("lib", "good")
                self.place_foreign(os.path.join(a.folder, "jre"), kind)
                report = self.assertRan(a.run(java_home=RUNTIME), a)
                self.assertEqual(report["java.home"], os.path.realpath(RUNTIME))
            with self.subTest("below JAVA_HOME", kind=kind):
                a = App(tempfile.mkdtemp(dir=self.tmp))
                a.add_jar("lib", "good")
                home = tempfile.mkdtemp(dir=self.tmp)
                self.place_foreign(home, kind)
                bin_folder = os.path.join(self.tmp, "bin-" + kind)
                os.makedirs(bin_folder, exist_ok=True)
                if not os.path.exists(os.path.join(bin_folder, "java")):
                    os.symlink(os.path.join(RUNTIME, "bin", "java"), os.path.join(bin_folder, "java"))
                trace = os.path.join(self.tmp, "trace-" + kind)
                result = a.run(java_home=home, path=bin_folder, extra_env={"QUENLET_TRACE": trace})
                report = self.assertRan(result, a)
                self.assertEqual(report["java.home"], os.path.realpath(RUNTIME))
                with open(trace, encoding="ascii", errors="replace") as f:
                    text = f.read()
                self.assertIn('JAVA_HOME runtime "%s/lib/server/libjvm.so": built for ' % home, text)
                self.assertIn(": passed over", text)

    def test_only_a_foreign_runtime_is_no_runtime(self):
        app_folder.require_no_default_runtime(self)
        self.app.add_jar("lib", "good")
        self.place_foreign(os.path.join(self.app.folder, "jre"), "machine")
        self.assertDialog(self.app.run(), "Java not found.: Cannot find compatible Java VM.")


class Jdk8Layouts(LauncherTest):
    """A JDK 8 keeps its library in jre/lib/<arch>/server. A modern runtime
    does not run from there, so the stub libjvm.so stands in for it and
    tells which library was loaded. The real runtime is on PATH all along:
    the three sources win over it."""

    def setUp(self):
        super().setUp()
        if not STUB_LIBJVM or JDK_ARCH is None:
            self.skipTest("no stub libjvm.so configured, or no JDK name for %s" % platform.machine())

    def place_stub(self, *relative):
        path = os.path.join(*relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy(STUB_LIBJVM, path)
        return path

    def test_each_layout_is_found_before_the_system_runtime(self):
        server = os.path.join("lib", JDK_ARCH, "server", "libjvm.so")
        key = "Software\\JavaSoft\\Java Runtime Environment"
        # (case, where the stub goes below the case folder, JAVA_HOME below the case folder, registered)
        cases = [
            ("beside the launcher", os.path.join("app", "jre", server), None, False),
            ("JAVA_HOME/jre", os.path.join("jdk8", "jre", server), "jdk8", False),
            ("JAVA_HOME", os.path.join("jdk8", server), "jdk8", False),
            ("registered", os.path.join("registered", "libjvm.so"), None, True),
        ]
        for name, stub, home, registered in cases:
            with self.subTest(name):
                case = tempfile.mkdtemp(dir=self.tmp)
                a = App(case)
                library = self.place_stub(case, stub)
                if registered:
                    a.set_value(key, "CurrentVersion", b"1.8")
                    a.set_value(key + "\\1.8", "RuntimeLib", library.encode())
                java = os.path.join(case, "bin")
                os.makedirs(java)
                os.symlink(os.path.join(RUNTIME, "bin", "java"), os.path.join(java, "java"))
                result = a.run(java_home=os.path.join(case, home) if home else None, path=java)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.decode().splitlines(), ["stub libjvm.so loaded from " + library])
                self.assertEqual(result.stderr, b"")


class ApplicationOutcomes(LauncherTest):
    def test_instance_main_is_not_a_main_method(self):
        self.app.bundle_runtime()
        self.app.add_jar("lib", "instance_main")
        self.assertDialog(self.app.run(), "Error: Cannot find main method.")

    def test_exception_from_main_still_exits_with_zero(self):
        self.app.bundle_runtime()
        self.app.add_jar("lib", "good")
        result = self.app.run("--throw")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(self.app.read_report()["arg"], ["--throw"])
        self.assertEqual(result.stderr, b"", "the launcher reports no exception of the application")

    def test_system_exit_ends_the_process_with_its_status(self):
        self.app.bundle_runtime()
        self.app.add_jar("lib", "exit_three")
        result = self.app.run()
        self.assertEqual(result.returncode, 3)
        self.assertEqual(result.stderr, b"")


class VmHooks(LauncherTest):
    """The VM's vfprintf and abort hooks: a VM that ends the process during its
    start gets the launcher's dialog, with its words in the trace; the VM's
    output is what it always was; a crash after the start stays a crash."""

    def run_traced(self, app, **kwargs):
        trace = os.path.join(self.tmp, "trace-%d.txt" % len(os.listdir(self.tmp)))
        extra = dict(kwargs.pop("extra_env", None) or {}, QUENLET_TRACE=trace)
        result = app.run(extra_env=extra, **kwargs)
        return result, [line.split(" ", 1)[1] for line in app_folder.check_trace(trace)]

    def test_vm_that_ends_its_start_gets_the_dialog(self):
        cases = [
            # name, maxheap bytes, JAVA_TOOL_OPTIONS, the VM's line in the trace
            ("heap it cannot reserve", b"\xff\xff\xff\xff", None,
             'vm "Could not reserve enough space for 4398046511104KB object heap"'),
            ("heap too small", b"\x01", None, 'vm "Too small maximum heap"'),
            ("two collectors", None, "-XX:+UseSerialGC -XX:+UseG1GC", 'vm "Multiple garbage collectors selected"'),
        ]
        for name, maxheap, tool_options, vm_line in cases:
            with self.subTest(name):
                a = App(tempfile.mkdtemp(dir=self.tmp))
                a.bundle_runtime()
                a.add_jar("lib", "good")
                if maxheap is not None:
                    a.set_value("Software\\Korvane", "maxheap", maxheap)
                env = {"JAVA_TOOL_OPTIONS": tool_options} if tool_options else {}
                result, lines = self.run_traced(a, extra_env=env)
                self.assertDialog(result, "Error: Cannot load Java VM.")
                self.assertIn(b"Error occurred during initialization of VM\n", result.stdout)
                self.assertFalse(os.path.exists(a.report), "the application did not run")
                self.assertIn('vm "Error occurred during initialization of VM"', lines)
                self.assertIn(vm_line, [line[:len(vm_line) - 1] + '"' for line in lines])
                at = lines.index("the VM ended its start (abort hook)")
                self.assertEqual(lines[at + 1:], ['dialog "Error" "Cannot load Java VM."', "exit status 0"])

    def test_output_is_what_the_vm_prints_without_the_launcher(self):
        """The same VM messages on the same streams as from the runtime's own
        java (a warning and the flags come through the vfprintf hook; "Picked
        up" does not), and in the trace."""
        a = self.app
        a.bundle_runtime()
        a.add_jar("lib", "good")
        env = {"_JAVA_OPTIONS": "-XX:+UseBiasedLocking -XX:+PrintCommandLineFlags"}
        result, lines = self.run_traced(a, extra_env=env)
        self.assertEqual(result.returncode, 0)
        java = subprocess.run(
            [os.path.join(RUNTIME, "bin", "java"), "-Xmx64m", "-Djava.class.path=%s::%s/lib/good.jar" % (a.folder, a.folder),
             "-Djava.io.tmpdir=%s/temp" % a.folder, "com.fernwickdale.korvane.apps.Quenlet"],
            env=a.environment(extra_env=env), cwd=a.root, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            timeout=app_folder.TIMEOUT)
        self.assertEqual(java.returncode, 0, java.stderr)
        self.assertIn(b"Option UseBiasedLocking was deprecated", result.stderr)
        self.assertIn(b"-XX:+PrintCommandLineFlags", result.stdout)
        self.assertEqual((result.stdout, result.stderr), (java.stdout, java.stderr))
        # HotSpot sends a warning's prefix through the hook and writes the
        # message itself with its own vfprintf: the trace holds the prefix.
        warning = [line for line in lines if line.startswith('vm "OpenJDK 64-Bit Server VM warning: ')]
        self.assertEqual(len(warning), 1, lines)
        self.assertLess(lines.index(warning[0]), lines.index("JNI_CreateJavaVM returned 0"))

    def test_crash_after_the_start_is_still_a_crash(self):
        a = self.app
        a.bundle_runtime()
        a.add_jar("lib", "crash")
        env = {"JAVA_TOOL_OPTIONS": "--add-exports=java.base/jdk.internal.misc=ALL-UNNAMED -XX:-CreateCoredumpOnCrash"}
        result = a.run(extra_env=env)
        self.assertEqual(result.returncode, 1, "the VM's status after a crash report, as without the hooks")
        self.assertIn(b"A fatal error has been detected by the Java Runtime Environment", result.stdout)
        self.assertEqual([name for name in os.listdir(a.root) if name.startswith("hs_err_pid")].__len__(), 1)
        self.assertNotIn(b"Error: ", result.stderr, "no launcher dialog")


class LaunchTrace(LauncherTest):
    """QUENLET_TRACE: the lines a real launch writes, the same outcome as
    without it, and a trace file that cannot be written changes nothing."""

    def traced(self, *args, app=None, **kwargs):
        """Runs without and then with a trace; checks that the outcomes are
        the same and returns (result, trace lines without their stamps)."""
        app = app or self.app
        plain = app.run(*args, **kwargs)
        plain_report = app.read_report() if os.path.exists(app.report) else None
        trace = os.path.join(self.tmp, "trace.txt")
        extra = dict(kwargs.pop("extra_env", None) or {}, QUENLET_TRACE=trace)
        result = app.run(*args, extra_env=extra, **kwargs)
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (plain.returncode, plain.stdout, plain.stderr))
        report = app.read_report() if os.path.exists(app.report) else None
        self.assertEqual(report, plain_report)
        lines = app_folder.check_trace(trace)
        os.remove(trace)
        return result, [line.split(" ", 1)[1] for line in lines]

    def assertInOrder(self, lines, expected):
        at = 0
        for line in expected:
            self.assertIn(line, lines[at:], "missing or out of order, in:\n" + "\n".join(lines))
            at = lines.index(line, at) + 1

    def test_a_launch(self):
        a = self.app
        a.bundle_runtime()
        a.add_jar("lib", "good")
        f = a.folder
        _, lines = self.traced("one", "caf\u00e9")
        library = f + "/jre/lib/server/libjvm.so"
        self.assertEqual(lines[0], "quenlet 1.0.0 (native)")
        self.assertInOrder(lines, [
            'arguments 2: "one" "caf\\xC3\\xA9"', 'exe folder "%s"' % f,
            'jar folder "%s/build": missing or no match' % f, 'jar folder "%s/lib": 1 jars' % f,
            'class path "%s::%s/lib/good.jar"' % (f, f),
            'heap 64 MB: default, key "Software\\Korvane" not opened, error 2',
            'runtime beside the launcher "%s": taken' % library, 'DLL folder "%s/jre/lib"' % f,
            'library "%s" loaded' % library, 'option 1 "-Xmx64m"',
            'option 2 "-Djava.class.path=%s::%s/lib/good.jar"' % (f, f), 'option 3 "-Djava.io.tmpdir=%s/temp"' % f,
            "JNI_CreateJavaVM returned 0", 'FindClass "com/fernwickdale/korvane/apps/Quenlet": found',
            "GetStaticMethodID main: found", "argument array: made", "calling main", "main returned",
            "DestroyJavaVM returned", "exit status 0"])

    def test_a_failed_search(self):
        a = self.app
        a.add_jar("lib", "good")
        a.set_value("Software\\JavaSoft\\Java Runtime Environment", "CurrentVersion", b"1.3.1")
        home = os.path.join(self.tmp, "jdk")
        _, lines = self.traced(java_home=home)
        self.assertInOrder(lines, [
            'runtime beside the launcher "%s/jre/lib/server/libjvm.so": missing' % a.folder,
            'registered runtime: version "1.3.1" ordered before "1.4"',
            'JAVA_HOME runtime "%s/jre/lib/server/libjvm.so": missing' % home,
            'JAVA_HOME runtime "%s/lib/server/libjvm.so": missing' % home,
            'dialog "Java not found." "Cannot find compatible Java VM."', "exit status 0"])

    def test_outcomes_of_the_vm(self):
        cases = [
            # name, fixture jar, arguments, lines
            ("exception from main", "good", ["--throw"], ["main returned with an exception pending",
                                                          "DestroyJavaVM returned"]),
            ("instance main", "instance_main", [], ["GetStaticMethodID main: null",
                                                    'dialog "Error" "Cannot find main method."',
                                                    "DestroyJavaVM returned"]),
            ("System.exit", "exit_three", [], ["calling main"]),
        ]
        for name, fixture, args, expected in cases:
            with self.subTest(name):
                a = App(tempfile.mkdtemp(dir=self.tmp))
                a.bundle_runtime()
                a.add_jar("lib", fixture)
                _, lines = self.traced(*args, app=a)
                self.assertInOrder(lines, expected)
        self.assertNotIn("exit status 0", lines, "System.exit ends the process inside main")

    def test_library_that_does_not_load(self):
        a = self.app
        server = os.path.join(a.folder, "jre", "lib", "server")
        os.makedirs(server)
        with open(os.path.join(server, "libjvm.so"), "wb") as f:
            f.write(b"not a library")
        _, lines = self.traced()
        failed = [line for line in lines if line.startswith('library "%s/libjvm.so" not loaded: "' % server)]
        self.assertEqual(len(failed), 1, lines)
        self.assertIn("libjvm.so", failed[0].split(": ", 1)[1], "the dlerror text names the file")

    def test_trace_file_appends_and_never_truncates(self):
        self.app.bundle_runtime()
        self.app.add_jar("lib", "good")
        trace = os.path.join(self.tmp, "kept.txt")
        with open(trace, "w") as f:
            f.write("earlier\n")
        for _ in range(2):
            self.assertRan(self.app.run(extra_env={"QUENLET_TRACE": trace}))
        with open(trace) as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[0], "earlier")
        self.assertEqual([line.split(" ", 1)[1] for line in lines if line.endswith("(native)")],
                         ["quenlet 1.0.0 (native)"] * 2)

    def test_trace_file_that_cannot_be_written(self):
        self.app.bundle_runtime()
        self.app.add_jar("lib", "good")
        for name, path in [("folder that does not exist", os.path.join(self.tmp, "missing", "trace.txt")),
                           ("a folder", self.tmp)]:
            with self.subTest(name):
                report = self.assertRan(self.app.run("x", extra_env={"QUENLET_TRACE": path}))
                self.assertEqual(report["arg"], ["x"])
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "missing")))


if __name__ == "__main__":
    LAUNCHER, RUNTIME, JARS = app_folder.configure(sys.argv)
    unittest.main(verbosity=2)
