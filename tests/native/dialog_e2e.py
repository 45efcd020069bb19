#!/usr/bin/env python3
"""The built native launcher's failure dialogs on a desktop, against fake
dialog programs.

Each fake (zenity, kdialog or xmessage on a test PATH) is a small script that
records how it was started (its arguments, the descriptors it inherited, the
launcher's standard error so far), waits a moment when asked, writes the time
it was closed and exits with the status asked for.

Usage: dialog_e2e.py LAUNCHER RUNTIME JAR_FOLDER
"""
import json
import os
import shutil
import sys
import tempfile
import unittest

import app_folder
from app_folder import App

FAKE_PROGRAM = """#!{python}
import json, os, sys, time

def is_open(fd):
    try:
        os.fstat(fd)
        return True
    except OSError:
        return False

# First, before this script opens anything of its own.
inherited = [fd for fd in range(3, 4096) if is_open(fd)]
record = {{"program": sys.argv[0], "args": sys.argv[1:], "inherited": inherited}}
if "FAKE_STDERR" in os.environ:
    with open(os.environ["FAKE_STDERR"], encoding="utf-8", errors="replace") as f:
        record["stderr_before"] = f.read()
time.sleep(float(os.environ.get("FAKE_SLEEP", "0")))
record["closed_ms"] = time.time_ns() // 1000000
with open(os.environ["FAKE_LOG"], "a", encoding="utf-8") as f:
    f.write(json.dumps(record) + "\\n")
sys.exit(int(os.environ.get("FAKE_STATUS", "0")))
"""

NOT_FOUND = ("Java not found.", "Cannot find compatible Java VM.")


def zenity_args(title, text):
    return ["--error", "--no-markup", "--title=" + title, "--text=" + text]


class DialogTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="quenlet-dialog-")
        self.app = App(self.tmp)
        self.app.add_jar("lib", "good")
        self.log = os.path.join(self.tmp, "dialogs.jsonl")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def add_program(self, folder, name, mode=0o755, content=None):
        """A fake dialog program (or a file of that content) in folder below the test folder."""
        folder = os.path.join(self.tmp, folder)
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(FAKE_PROGRAM.format(python=sys.executable) if content is None else content)
        os.chmod(path, mode)
        return path

    def run_launcher(self, path, desktop=None, **extra):
        """Runs the launcher with that PATH, the desktop variables given (DISPLAY
        by default), standard error in a file the fakes can read; returns the
        result, its standard error and the fakes' records."""
        stderr_path = os.path.join(self.tmp, "stderr.txt")
        env = {"PATH": path, "FAKE_LOG": self.log, "FAKE_STDERR": stderr_path}
        env.update({"DISPLAY": ":97"} if desktop is None else desktop)
        env.update(extra.pop("env", {}))
        if os.path.exists(self.log):
            os.remove(self.log)
        with open(stderr_path, "wb") as stderr:
            result = self.app.run(extra_env=env, stderr=stderr, **extra)
        with open(stderr_path, encoding="utf-8", errors="replace") as f:
            stderr_text = f.read()
        records = []
        if os.path.exists(self.log):
            with open(self.log, encoding="utf-8") as f:
                records = [json.loads(line) for line in f]
        self.assertEqual(result.returncode, 0, stderr_text)
        return stderr_text, records

    def assertReported(self, stderr_text, dialog):
        line = "%s: %s" % dialog
        self.assertEqual(stderr_text.splitlines().count(line), 1, stderr_text)


class EveryFailure(DialogTest):
    """Each failure the launcher can meet reaches zenity once, exactly, after its
    standard-error line; where a VM exists, the VM ends after the dialog closes."""

    def test_each_failure_dialog(self):
        jar_folder = os.path.join(self.app.folder, "lib")
        server = os.path.join(self.app.folder, "jre", "lib", "server")
        vm_log = os.path.join(self.tmp, "vm.log")
        cases = [
            ("no runtime", lambda: None, NOT_FOUND, False),
            ("library does not load", lambda: self.write(os.path.join(server, "libjvm.so"), b"not a library"),
             ("Error", "Can't load jvm.dll."), False),
            ("VM refuses the heap", lambda: (self.bundle(), self.app.set_value("Software\\Korvane", "maxheap",
                                                                             b"\0\0\0\0")),
             ("Error", "Cannot load Java VM."), False),
            # The VM ends the process itself during its start: its abort hook shows the dialog.
            ("VM cannot reserve the heap", lambda: (self.bundle(), self.app.set_value(
                "Software\\Korvane", "maxheap", b"\xff\xff\xff\xff")), ("Error", "Cannot load Java VM."), False),
            ("VM heap too small", lambda: (self.bundle(), self.app.set_value("Software\\Korvane", "maxheap", b"\1")),
             ("Error", "Cannot load Java VM."), False),
            ("no main class", lambda: (self.bundle(), shutil.rmtree(jar_folder)),
             ("Error", "Cannot find main class."), True),
            ("no main method", lambda: (self.bundle(), self.app.add_jar("lib", "instance_main", "good.jar")),
             ("Error", "Cannot find main method."), True),
        ]
        self.add_program("bin", "zenity")
        inherited = os.open(self.log + ".held", os.O_WRONLY | os.O_CREAT)
        self.addCleanup(os.close, inherited)
        for name, arrange, dialog, vm_exists in cases:
            with self.subTest(name):
                jre = os.path.join(self.app.folder, "jre")
                if os.path.islink(jre):
                    os.remove(jre)
                shutil.rmtree(jre, ignore_errors=True)
                shutil.rmtree(self.app.registry)
                os.makedirs(self.app.registry)
                self.app.add_jar("lib", "good")
                arrange()
                if os.path.exists(vm_log):
                    os.remove(vm_log)
                # The VM logs its heap as it ends, with the time.
                stderr_text, records = self.run_launcher(
                    os.path.join(self.tmp, "bin"), pass_fds=(inherited,),
                    env={"FAKE_SLEEP": "0.5",
                         "JAVA_TOOL_OPTIONS": "-Xlog:gc+heap+exit=info:file=%s:timemillis" % vm_log})
                self.assertReported(stderr_text, dialog)
                self.assertEqual([(r["program"], r["args"]) for r in records],
                                 [(os.path.join(self.tmp, "bin", "zenity"), zenity_args(*dialog))])
                self.assertIn("%s: %s\n" % dialog, records[0]["stderr_before"])
                self.assertEqual(records[0]["inherited"], [], "descriptors above standard error")
                if vm_exists:
                    with open(vm_log, encoding="utf-8") as f:
                        vm_end_ms = int(f.readline().split("ms]")[0].lstrip("["))
                    self.assertGreaterEqual(vm_end_ms, records[0]["closed_ms"], "the VM ended before the dialog closed")

    def bundle(self):
        os.symlink(app_folder.RUNTIME, os.path.join(self.app.folder, "jre"))

    @staticmethod
    def write(path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


class ChoiceOfProgram(DialogTest):
    def test_program_by_desktop_and_path(self):
        title, text = NOT_FOUND
        kdialog = ["--title", title, "--error", text]
        xmessage = ["-title", title, "-center", "-buttons", "OK:0", "-default", "OK", text]
        x11, wayland = {"DISPLAY": ":97"}, {"WAYLAND_DISPLAY": "wayland-0"}
        # (name, desktop variables, programs as (folder, name[, mode]), PATH folders, expected (folder, name, args))
        cases = [
            ("all three", x11, [("a", "xmessage"), ("a", "kdialog"), ("b", "zenity")], ["a", "b"],
             ("b", "zenity", zenity_args(title, text))),
            ("no zenity", x11, [("a", "xmessage"), ("b", "kdialog")], ["a", "b"], ("b", "kdialog", kdialog)),
            ("xmessage only", x11, [("a", "xmessage")], ["a"], ("a", "xmessage", xmessage)),
            ("Wayland: zenity", wayland, [("a", "zenity")], ["a"], ("a", "zenity", zenity_args(title, text))),
            ("Wayland: kdialog", wayland, [("a", "xmessage"), ("a", "kdialog")], ["a"], ("a", "kdialog", kdialog)),
            ("Wayland: no xmessage", wayland, [("a", "xmessage")], ["a"], None),
            ("none of the three", x11, [("a", "other")], ["a"], None),
            ("not executable", x11, [("a", "zenity", 0o644), ("b", "zenity")], ["a", "b"],
             ("b", "zenity", zenity_args(title, text))),
            ("a folder is not a program", x11, [("a/zenity", "x"), ("b", "kdialog")], ["a", "b"],
             ("b", "kdialog", kdialog)),
            ("relative PATH folder", x11, [(".", "zenity"), ("b", "kdialog")], [".", "", "b"],
             ("b", "kdialog", kdialog)),
            ("empty DISPLAY", {"DISPLAY": ""}, [("a", "zenity")], ["a"], None),
            ("empty WAYLAND_DISPLAY", {"WAYLAND_DISPLAY": ""}, [("a", "zenity")], ["a"], None),
            ("no desktop", {}, [("a", "zenity")], ["a"], None),
        ]
        for name, desktop, programs, path, expected in cases:
            with self.subTest(name):
                for folder in ("a", "b"):
                    shutil.rmtree(os.path.join(self.tmp, folder), ignore_errors=True)
                for program in programs:
                    self.add_program(*program)
                folders = [f if f in (".", "") else os.path.join(self.tmp, f) for f in path]
                stderr_text, records = self.run_launcher(":".join(folders), desktop=desktop)
                self.assertReported(stderr_text, NOT_FOUND)
                got = [(r["program"], r["args"]) for r in records]
                if expected is None:
                    self.assertEqual(got, [])
                else:
                    folder, program, args = expected
                    self.assertEqual(got, [(os.path.join(self.tmp, folder, program), args)])
                if os.path.exists(os.path.join(self.tmp, "zenity")):
                    os.remove(os.path.join(self.tmp, "zenity"))


class FailingProgram(DialogTest):
    """A dialog program that fails or cannot start is the only one tried; the
    standard-error line stays the report and the launcher goes on as before."""

    def test_no_second_program_after_a_failure(self):
        cases = [
            ("exits with an error", None, {"FAKE_STATUS": "1"}, ["zenity"]),
            ("killed by a signal", "#!/bin/sh\nkill -9 $$\n", {}, []),
            ("not a program", "\x7fELF not really", {}, []),
            ("its interpreter is missing", "#!/nonexistent/interpreter\n", {}, []),
        ]
        self.add_program("bin", "kdialog")
        for name, zenity, env, programs in cases:
            with self.subTest(name):
                self.add_program("bin", "zenity", content=zenity)
                stderr_text, records = self.run_launcher(os.path.join(self.tmp, "bin"), env=env)
                self.assertReported(stderr_text, NOT_FOUND)
                self.assertEqual([os.path.basename(r["program"]) for r in records], programs)


if __name__ == "__main__":
    app_folder.configure(sys.argv)
    unittest.main(verbosity=2)
