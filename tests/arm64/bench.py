#!/usr/bin/env python3
"""The ARM64 cases, all in one boot of the emulated ARM64 machine (image.sh):
quenlet.exe for Windows on ARM64 with the stub runtime under the machine's
Wine, and the Linux port for ARM64 on the machine's real OpenJDK 17.

    bench.py run RESULTS           lays out every case, boots the machine once,
                                   reads the results back byte for byte and
                                   writes each case's verdict to RESULTS
    bench.py verdict RESULTS CASE  prints one case's results and verdict, and
                                   fails unless it passed

The files come from the environment: QUENLET_ARM64_IMAGE (the folder of
vmlinuz and base.cpio), QUENLET_EXE, QUENLET_STUB_JVM (ARM64),
QUENLET_STUB_JVM_X64, QUENLET_SLEEPER, QUENLET_LINUX_LAUNCHER,
QUENLET_SAMPLE_JAR.

Inside the machine each case runs from /t (the per-run files) and leaves
/results/<case>/: status, stdout, stderr, trace (the launcher's), stub.log.
"""
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "windows"))
from test_launcher import main_arguments, options  # noqa: E402
from winebench import escape  # noqa: E402

KORVANE = "HKEY_LOCAL_MACHINE\\Software\\Korvane"
MICROSOFT_JDK = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\JDK\\17.0.9\\hotspot\\MSI"
NON_ASCII = "\u0141\u00f3d\u017a \u65e5\u672c"  # Łódź 日本: beyond code page 1252
JVM = "jre\\bin\\server\\jvm.dll"


class Case:
    """One run in the machine: shell lines that lay out its files (in /apps,
    from the files in /t), the command and its environment, and a check of
    its results that returns a list of failures."""

    def __init__(self, name, setup, command, env, check, registry=None):
        self.name, self.setup, self.command, self.env, self.check = name, setup, command, env, check
        self.registry = registry  # .reg text imported before the run


def dos(path):
    return "Z:" + path.replace("/", "\\")


# ---- Checks -----------------------------------------------------------------

def expect(failures, what, got, wanted):
    if got != wanted:
        failures.append("%s: got %r, wanted %r" % (what, got, wanted))


def stub_run(loaded, args, heap="-Xmx64m", app=None, jars=()):
    """A run that loaded the stub at loaded, passed the three options of the
    application folder app and gave main args; status 0."""
    def check(r):
        f = []
        expect(f, "status", r.status, 0)
        log = r.stub_log
        expect(f, "runtime loaded", log[0] if log else None, "loaded " + escape(loaded))
        opts = options(log)
        folder = dos(app)
        class_path = folder + ";;" + ";".join(folder + "\\lib\\" + jar for jar in jars)
        expect(f, "options", opts[:3], [heap, "-Djava.class.path=" + escape(class_path),
                                        "-Djava.io.tmpdir=" + escape(folder + "\\temp")])
        expect(f, "main's arguments", main_arguments(log), list(args))
        return f
    return check


def dialog(caption, text):
    """A run that showed the error dialog, loaded no stub, and ended with
    status 0."""
    def check(r):
        f = []
        expect(f, "status", r.status, 0)
        boxes = [line for line in r.stderr.splitlines() if "Call user32.MessageBoxA(" in line]
        shown = '"%s",' % text
        if len(boxes) != 1 or shown not in boxes[0] or boxes[0].index(shown) > boxes[0].find('"%s"' % caption):
            f.append("not one MessageBoxA(%r, %r) in the relay trace: %r" % (text, caption, boxes))
        expect(f, "stub log", r.stub_log, [])
        return f
    return check


def sample_report(args, java_home=None):
    """The sample application's report on the real VM: its arguments, the
    class path of its folder and the default heap."""
    def check(r):
        f = []
        expect(f, "status", r.status, 0)
        app = "/apps/linux"
        wanted = ["Quenlet sample: %d argument(s)" % len(args)] + ["  [%s]" % a for a in args] + [
            "java.class.path=%s::%s/lib/quenlet-sample.jar" % (app, app),
            "java.io.tmpdir=%s/temp" % app, "heap limit MiB=64"]
        # The VM may print warnings of its own on standard error; standard
        # output is the application's.
        expect(f, "standard output", r.stdout.splitlines(), wanted)
        if java_home and "libjvm.so" not in r.trace:
            f.append("no runtime in the trace")
        if java_home and ("%s/lib/server/libjvm.so" % java_home) not in r.trace:
            f.append("the runtime is not the one below %s" % java_home)
        return f
    return check


def linux_not_found(r):
    f = []
    expect(f, "status", r.status, 0)
    expect(f, "standard error", r.stderr.splitlines(), ["Java not found.: Cannot find compatible Java VM."])
    return f


# ---- The cases --------------------------------------------------------------

def windows_app(folder, runtime=None, jars=()):
    """Shell lines: quenlet.exe in folder, the given stub (arm64 or x64) as
    its bundled runtime, and empty jars in lib."""
    lines = ["mkdir -p %s/lib" % folder, "cp /t/quenlet.exe %s/" % folder]
    if runtime:
        lines += ["mkdir -p %s/jre/bin/server" % folder, "cp /t/%s %s/jre/bin/server/jvm.dll" % (runtime, folder)]
    lines += [": > %s/lib/%s" % (folder, jar) for jar in jars]
    return lines


def home(folder, runtime):
    return ["mkdir -p %s/bin/server" % folder, "cp /t/%s %s/bin/server/jvm.dll" % (runtime, folder)]


CASES = [
    Case("windows_beside", windows_app("/apps/beside", "stub_arm64.dll", ["a.jar", "b.jar"]),
         ["/apps/beside/quenlet.exe", "one", NON_ASCII, ""], {},
         stub_run(dos("/apps/beside/" + JVM.replace("\\", "/")), ["one", NON_ASCII, ""], "-Xmx512m",
                  "/apps/beside", ["a.jar", "b.jar"]),
         registry="[%s]\n\"maxheap\"=dword:00000200\n" % KORVANE),
    Case("windows_java_home", windows_app("/apps/home") + home("/jdks/home", "stub_arm64.dll"),
         ["/apps/home/quenlet.exe", "x"], {"JAVA_HOME": dos("/jdks/home")},
         stub_run(dos("/jdks/home/bin/server/jvm.dll"), ["x"], app="/apps/home"),
         registry="[-%s]\n" % KORVANE),
    Case("windows_x64_passed_over", windows_app("/apps/mixed", "stub_x64.dll") + home("/jdks/arm", "stub_arm64.dll"),
         ["/apps/mixed/quenlet.exe"], {"JAVA_HOME": dos("/jdks/arm")},
         stub_run(dos("/jdks/arm/bin/server/jvm.dll"), [], app="/apps/mixed")),
    Case("windows_only_x64", windows_app("/apps/x64only", "stub_x64.dll") + home("/jdks/x64", "stub_x64.dll"),
         ["/apps/x64only/quenlet.exe"], {"JAVA_HOME": dos("/jdks/x64"), "WINEDEBUG": "+relay"},
         dialog("Java not found.", "Cannot find compatible Java VM."),
         registry='[HKEY_CURRENT_USER\\Software\\Wine\\Debug]\n"RelayInclude"="user32.MessageBoxA"\n'),
    Case("windows_installer_key", windows_app("/apps/installed") + home("/jdks/microsoft", "stub_arm64.dll"),
         ["/apps/installed/quenlet.exe", "y"], {},
         stub_run(dos("/jdks/microsoft/bin/server/jvm.dll"), ["y"], app="/apps/installed"),
         registry="[%s]\n\"Path\"=\"%s\\\\\"\n" % (MICROSOFT_JDK, dos("/jdks/microsoft").replace("\\", "\\\\"))),
    Case("linux_sample", ["mkdir -p /apps/linux/lib", "cp /t/quenlet /apps/linux/",
                          "cp /t/quenlet-sample.jar /apps/linux/lib/"],
         ["/apps/linux/quenlet", "hello", "\u0141\u00f3d\u017a"], {"LANG": "C.UTF-8"},
         sample_report(["hello", "\u0141\u00f3d\u017a"])),
    Case("linux_java_home", [], ["/apps/linux/quenlet", "a b"],
         {"LANG": "C.UTF-8", "JAVA_HOME": "/usr/lib/jvm/java-17-openjdk-arm64"},
         sample_report(["a b"], "/usr/lib/jvm/java-17-openjdk-arm64")),
    # No runtime at all: the system's Java folder covered by an empty one.
    Case("linux_not_found", ["mount -t tmpfs tmpfs /usr/lib/jvm"], ["/apps/linux/quenlet"], {},
         linux_not_found),
]


# ---- The boot ---------------------------------------------------------------

def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def case_script(cases):
    """The shell script that runs every case in the machine."""
    out = ["#!/bin/sh", "up() { cut -d' ' -f1 /proc/uptime; }",
           # One resident process keeps the Wine session up between runs.
           "wineserver -p", "wine /t/sleeper.exe </dev/null >/dev/null 2>&1 &"]
    for case in cases:
        r = "/results/" + case.name
        out.append("echo \"@@ case %s start $(up)\"" % case.name)
        out.append("mkdir -p %s" % r)
        out += case.setup
        if case.registry:
            out.append("printf '%%s' %s > /tmp/case.reg" % shell_quote("REGEDIT4\n\n" + case.registry))
            out.append("wine regedit /S 'Z:\\tmp\\case.reg' </dev/null >/dev/null 2>&1")
        env = {"QUENLET_TRACE": dos(r + "/trace"), "QUENLET_STUB_LOG": dos(r + "/stub.log")}
        env.update(case.env)
        windows = case.command[0].endswith(".exe")
        if not windows:
            env["QUENLET_TRACE"] = r + "/trace"
        command = (["wine"] if windows else []) + case.command
        out.append("(cd /; env %s %s </dev/null >%s/stdout 2>%s/stderr; echo $? >%s/status)" % (
            " ".join(k + "=" + shell_quote(v) for k, v in env.items()), " ".join(map(shell_quote, command)),
            r, r, r))
        out.append("echo \"@@ case %s end $(up) status $(cat %s/status)\"" % (case.name, r))
    out.append("wineserver -k")
    return "\n".join(out) + "\n"


def boot(image, files, script, results):
    """Boots the machine once with the per-run files, and unpacks what it
    wrote onto its results disk into results."""
    work = tempfile.mkdtemp(prefix="quenlet-arm64-")
    try:
        root = os.path.join(work, "r")
        os.makedirs(os.path.join(root, "t"))
        shutil.copy(os.path.join(HERE, "init-test.sh"), os.path.join(root, "init"))
        os.chmod(os.path.join(root, "init"), 0o755)
        with open(os.path.join(root, "t", "cases.sh"), "w", encoding="utf-8") as f:
            f.write(script)
        for name, path in files.items():
            shutil.copy(path, os.path.join(root, "t", name))
        run_cpio = os.path.join(work, "run.cpio")
        names = subprocess.run("find .", shell=True, cwd=root, capture_output=True, check=True).stdout
        with open(run_cpio, "wb") as out:
            subprocess.run(["cpio", "-o", "-H", "newc", "--quiet"], cwd=root, input=names, stdout=out, check=True)
        # Later entries of an initramfs override earlier ones.
        initrd = os.path.join(work, "initrd.cpio")
        with open(initrd, "wb") as out:
            for part in (os.path.join(image, "base.cpio"), run_cpio):
                with open(part, "rb") as f:
                    shutil.copyfileobj(f, out, 1 << 20)
        disk = os.path.join(work, "results.img")
        with open(disk, "wb") as f:
            f.truncate(64 << 20)
        console = os.path.join(results, "console.log")
        with open(console, "wb") as log:
            subprocess.run(["qemu-system-aarch64", "-M", "virt", "-cpu", "max,pauth-impdef=on", "-smp", "2",
                            "-m", "3G", "-nographic", "-no-reboot", "-nic", "none",
                            "-accel", "tcg,thread=multi,tb-size=1024",
                            "-kernel", os.path.join(image, "vmlinuz"), "-initrd", initrd,
                            "-append", "console=ttyAMA0 rdinit=/init panic=-1 quiet",
                            "-drive", "file=%s,format=raw,if=none,id=d0" % disk,
                            "-device", "virtio-blk-device,drive=d0"],
                           stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, timeout=1500)
        with tarfile.open(disk) as tar:
            tar.extractall(results)
    finally:
        shutil.rmtree(work, ignore_errors=True)


class Result:
    def __init__(self, folder):
        def read(name):
            path = os.path.join(folder, name)
            if not os.path.exists(path):
                return None
            with open(path, "rb") as f:
                return f.read()
        status = read("status")
        self.status = int(status) if status and status.strip().isdigit() else None
        self.stdout = (read("stdout") or b"").decode("utf-8", "replace")
        self.stderr = (read("stderr") or b"").decode("utf-8", "replace")
        self.trace = (read("trace") or b"").decode("latin-1")
        self.stub_log = (read("stub.log") or b"").decode("latin-1").splitlines()


def verdict(results, case):
    folder = os.path.join(results, case.name)
    if not os.path.isdir(folder):
        return ["the case did not run (see console.log)"]
    try:
        return case.check(Result(folder))
    except Exception as error:  # a malformed result is a failure, with its reason
        return ["checking failed: %r" % error]


def run(results):
    env = os.environ
    files = {"quenlet.exe": env["QUENLET_EXE"], "stub_arm64.dll": env["QUENLET_STUB_JVM"],
             "stub_x64.dll": env["QUENLET_STUB_JVM_X64"], "sleeper.exe": env["QUENLET_SLEEPER"],
             "quenlet": env["QUENLET_LINUX_LAUNCHER"], "quenlet-sample.jar": env["QUENLET_SAMPLE_JAR"]}
    shutil.rmtree(results, ignore_errors=True)
    os.makedirs(results)
    boot(env["QUENLET_ARM64_IMAGE"], files, case_script(CASES), results)
    failed = 0
    for case in CASES:
        failures = verdict(results, case)
        with open(os.path.join(results, case.name + ".verdict"), "w", encoding="utf-8") as f:
            f.write("PASS\n" if not failures else "FAIL\n" + "\n".join(failures) + "\n")
        print("%s %s" % ("PASS" if not failures else "FAIL", case.name))
        failed += bool(failures)
    with open(os.path.join(results, "console.log"), "rb") as f:
        print("".join(line for line in f.read().decode("utf-8", "replace").splitlines(True) if line.startswith("@@")))
    return 0


def show(results, name):
    path = os.path.join(results, name + ".verdict")
    if not os.path.exists(path):
        print("no verdict for %s: the boot did not finish (see %s/console.log)" % (name, results))
        return 1
    folder = os.path.join(results, name)
    for part in ("status", "stdout", "stderr", "trace", "stub.log"):
        file = os.path.join(folder, part)
        if os.path.exists(file):
            with open(file, "rb") as f:
                print("--- %s\n%s" % (part, f.read().decode("utf-8", "replace")[-4000:]))
    with open(path, encoding="utf-8") as f:
        text = f.read()
    print(text)
    return 0 if text.startswith("PASS") else 1


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "run":
        sys.exit(run(sys.argv[2]))
    if len(sys.argv) == 4 and sys.argv[1] == "verdict":
        sys.exit(show(sys.argv[2], sys.argv[3]))
    print(__doc__, file=sys.stderr)
    sys.exit(2)
