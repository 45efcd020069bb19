#!/usr/bin/env python3
"""The built native launcher on a real X desktop: Xvfb and the real zenity.

The launcher, started with no Java runtime, must show its error dialog and
wait while it is open. The test takes a screenshot of the dialog, closes it
with the Return key (xdotool) and checks that the launcher then ends with
status 0. Every wait is bounded; on any failure everything started is killed.
Prints SKIPPED and exits with 77 when a tool is missing.

Usage: desktop_dialog.py LAUNCHER RUNTIME JAR_FOLDER SCREENSHOT
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import app_folder
from app_folder import App

SKIP = 77
TITLE, TEXT = "Java not found.", "Cannot find compatible Java VM."
TOOLS = {"Xvfb": "xvfb", "zenity": "zenity", "xdotool": "xdotool", "import": "imagemagick",
         "identify": "imagemagick"}


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def wait_for(what, seconds, probe):
    """Calls probe until it gives a true value; fails after seconds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    fail("no %s within %d s" % (what, seconds))


def start_xvfb():
    """Xvfb on a free display number, once it takes connections; returns
    (process, display). The number's line is read whole: Xvfb writes it in
    pieces, and a pipe closed in between would end Xvfb with SIGPIPE."""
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
    if not line.endswith(b"\n") or not number.isdigit():
        xvfb.kill()
        xvfb.wait()
        fail("Xvfb gave no display number")
    return xvfb, ":" + number


def x_tool(display, *command, timeout=10):
    result = subprocess.run(list(command), env=dict(os.environ, DISPLAY=display), capture_output=True,
                            timeout=timeout)
    return result.returncode, result.stdout.decode(errors="replace").strip()


def main(screenshot):
    missing = sorted({package for tool, package in TOOLS.items() if shutil.which(tool) is None})
    if missing:
        print("SKIPPED: no X desktop to test on; install " + " ".join(missing))
        return SKIP
    root = tempfile.mkdtemp(prefix="quenlet-desktop-")
    xvfb = launcher = None
    try:
        xvfb, display = start_xvfb()
        app = App(root)  # no runtime anywhere: the "Java not found." dialog
        # PATH holds the real zenity and no java, so that no system runtime is found.
        tools = os.path.join(root, "tools")
        os.makedirs(tools)
        os.symlink(shutil.which("zenity"), os.path.join(tools, "zenity"))
        env = app.environment(path=tools, extra_env={"DISPLAY": display, "NO_AT_BRIDGE": "1", "HOME": root})
        stderr_path = os.path.join(root, "stderr.txt")
        with open(stderr_path, "wb") as stderr:
            launcher = subprocess.Popen(app_folder.without_system_runtimes([app.exe]), env=env, cwd=root, stdout=subprocess.DEVNULL, stderr=stderr,
                                        start_new_session=True)

        def dialog_window():
            code, out = x_tool(display, "xdotool", "search", "--name", "^%s$" % TITLE.replace(".", "\\."))
            return out.split()[0] if code == 0 and out else None

        window = wait_for("dialog window titled %r" % TITLE, 60, dialog_window)
        code, name = x_tool(display, "xdotool", "getwindowname", window)
        if name != TITLE:
            fail("window title %r" % name)

        # The dialog is drawn once the window shows more than a few colours.
        def drawn_screenshot():
            if x_tool(display, "import", "-window", window, screenshot)[0] != 0:
                return False
            code, colours = x_tool(display, "identify", "-format", "%k", screenshot)
            return code == 0 and colours.isdigit() and int(colours) > 16

        wait_for("drawn dialog", 30, drawn_screenshot)
        if launcher.poll() is not None:
            fail("the launcher ended (status %s) while its dialog was open" % launcher.returncode)

        x_tool(display, "xdotool", "windowfocus", "--sync", window)
        x_tool(display, "xdotool", "key", "Return")
        try:
            status = launcher.wait(timeout=30)
        except subprocess.TimeoutExpired:
            fail("the launcher did not end after the dialog was closed")
        if status != 0:
            fail("exit status %d after the dialog" % status)
        with open(stderr_path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        if lines.count("%s: %s" % (TITLE, TEXT)) != 1:
            fail("standard error: %r" % lines)
        print("OK: dialog shown, screenshot in %s, exit status 0 after Return" % screenshot)
        return 0
    finally:
        if launcher is not None and launcher.poll() is None:
            os.killpg(launcher.pid, signal.SIGKILL)  # the launcher and its dialog program
            launcher.wait()
        if xvfb is not None:
            xvfb.terminate()  # lets it remove its socket
            try:
                xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                xvfb.kill()
                xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    app_folder.configure(sys.argv)
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(os.path.abspath(sys.argv[1])))
