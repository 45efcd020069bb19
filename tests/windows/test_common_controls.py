"""quenlet.exe on an X display (Xvfb): a launch that shows a dialog gets
version 6 of the common controls from Wine's side-by-side store, as the exe's
manifest asks, and a launch that shows none loads no comctl32.dll at all.

Headless Wine creates no windows and loads no common controls, so the runs
here need a display; a dialog then waits for a click, and is closed with the
Return key (xdotool). Every wait is bounded, and whatever was started is ended
on any failure. Prints SKIPPED and exits with 77 when Xvfb or xdotool is
missing.

Environment: as test_launcher.py."""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time
import unittest

import winebench
from test_launcher import EXE_BITS, KORVANE, LauncherCase

SKIP = 77
NOT_FOUND_TITLE = "Java not found."
RUN_TIMEOUT = 60  # seconds for a run, its dialog and the wait after the key


def start_xvfb():
    """Xvfb on a free display number, once it takes connections; returns
    (process, display), or raises RuntimeError."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    line = b""
    deadline = time.monotonic() + 30
    while not line.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
        piece = os.read(read_end, 32) if ready else b""
        if not piece:
            break
        line += piece
    os.close(read_end)
    number = line.decode().strip()
    if not number.isdigit():
        stop(xvfb)
        raise RuntimeError("Xvfb gave no display number")
    return xvfb, ":" + number


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def end_wineserver():
    """Ends the prefix's Wine processes, so that the next run starts its
    desktop on the display it is given (and later headless runs on none)."""
    env = dict(os.environ, WINEPREFIX=winebench.PREFIX)
    subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30,
                   check=False)
    subprocess.run(["wineserver", "-w"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30,
                   check=False)


def comctl32(paths):
    return [p for p in paths if p.lower().endswith("\\comctl32.dll")]


class CommonControlsTest(LauncherCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.xvfb, cls.display = start_xvfb()

    @classmethod
    def tearDownClass(cls):
        end_wineserver()
        stop(cls.xvfb)
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.set_registry(clear=(KORVANE,))  # no registered runtime

    def x_tool(self, *command):
        return subprocess.run(list(command), env=dict(os.environ, DISPLAY=self.display), capture_output=True,
                              text=True, timeout=10, check=False)

    def launch_on_display(self, dialog_title=None):
        """Runs quenlet.exe on the display with the +loaddll trace; closes the
        dialog of that title with Return. Returns the DLLs its process loaded."""
        # The headless regedit of setUp started the prefix's desktop with no
        # display driver; a process joining that desktop would have none either.
        end_wineserver()
        err = self.path("display.err")
        env = {k: v for k, v in os.environ.items() if k not in winebench._SCRUBBED}
        env.update(WINEPREFIX=winebench.PREFIX, WINEDEBUG="+pid,+loaddll", DISPLAY=self.display,
                   LC_ALL=winebench.LANG, LANG=winebench.LANG, QUENLET_STUB_LOG=winebench.dos_path(self.log))
        with open(err, "wb") as stderr:
            process = subprocess.Popen([winebench.WINE, self.exe], cwd=self.neutral, env=env,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr,
                                       start_new_session=True)
        try:
            deadline = time.monotonic() + RUN_TIMEOUT
            if dialog_title is not None:
                self.close_dialog(dialog_title, process, deadline)
            process.wait(timeout=max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.fail("quenlet.exe did not end within %d s" % RUN_TIMEOUT)
        finally:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                end_wineserver()
        self.assertEqual(process.returncode, 0)
        with open(err, "rb") as f:
            return [path for path, _ in winebench.loaded_dlls(f.read().decode("latin-1"), "quenlet.exe")]

    def close_dialog(self, title, process, deadline):
        """Waits for the window of that title and presses Return in it until
        the process ends (a key sent before the dialog takes the focus is lost)."""
        pattern = "^%s$" % re.escape(title)
        window = None
        while time.monotonic() < deadline and process.poll() is None:
            if window is None:
                found = self.x_tool("xdotool", "search", "--name", pattern)
                window = found.stdout.split()[0] if found.returncode == 0 and found.stdout.strip() else None
            if window is not None:
                self.x_tool("xdotool", "windowfocus", "--sync", window)
                self.x_tool("xdotool", "key", "--clearmodifiers", "Return")
                try:
                    process.wait(timeout=2)
                except subprocess.TimeoutExpired:
                    pass
            else:
                time.sleep(0.2)
        if window is None:
            self.fail("no window titled %r on the display" % title)

    def test_dialog_loads_common_controls_6_from_the_side_by_side_store(self):
        loaded = comctl32(self.launch_on_display(NOT_FOUND_TITLE))  # no runtime anywhere
        self.assertTrue(loaded, "no comctl32.dll loaded for the dialog")
        architecture = "amd64" if EXE_BITS == "64" else "x86"
        for path in loaded:
            folder = path.lower().rsplit("\\", 2)[-2]
            self.assertTrue(path.lower().startswith("c:\\windows\\winsxs\\"), path)
            self.assertTrue(folder.startswith(architecture + "_microsoft.windows.common-controls_6595b64144ccf1df_6.0."),
                            path)

    def test_launch_without_dialog_loads_no_comctl32(self):
        self.bundle()  # the stub runtime runs main and returns
        loaded = self.launch_on_display()
        self.assertTrue(any(p.lower().endswith("\\jvm.dll") for p in loaded), loaded)
        self.assertEqual(comctl32(loaded), [])


if __name__ == "__main__":
    missing = [tool for tool in ("Xvfb", "xdotool") if shutil.which(tool) is None]
    if missing:
        print("SKIPPED: no X display to run Wine on; missing " + ", ".join(missing))
        sys.exit(SKIP)
    unittest.main()
