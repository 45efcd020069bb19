#!/usr/bin/env python3
"""scripts/release.sh, run twice as two users would: in two clones of the same
commit, in two folders of different names, one after the other. Both runs
must give the same archives byte for byte (so the same three binaries); the
archives hold exactly the binary, README and THIRD-PARTY-NOTICES; SHA256SUMS
checks; no binary names a build folder, the user or the host; the PE time
stamp is the commit's, or SOURCE_DATE_EPOCH when set; the 32-bit exe taken
from its archive runs the sample application under Wine on the real Java VM.
A third run, given a throwaway key, signs the Windows exes in its archives.

Run by scripts/check.sh; alone: tests/release/test_release.py (a few minutes:
nine builds of one target each). Works in build/release-test/ of the tree.
The uncommitted changes of the tree are copied into both clones.
"""
import os
import pwd
import re
import shutil
import socket
import struct
import subprocess
import sys
import tarfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_signing import Keys, verify  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WORK = os.path.join(SOURCE, "build", "release-test")
REAL_JVM = os.environ.get("QUENLET_REAL_JVM_DIR", os.path.join(os.path.dirname(SOURCE), "shared", "realjvm"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


VERSION = re.search(rb"project\(quenlet VERSION ([0-9.]+)", read(os.path.join(SOURCE, "CMakeLists.txt")))[1].decode()


def release_table():
    """The rows of release.sh's table of builds: (archive, binary, preset)."""
    script = read(os.path.join(SOURCE, "scripts", "release.sh")).decode()
    rows = []
    for line in re.search(r"^builds='\n(.*?)^'", script, re.M | re.S)[1].splitlines():
        preset, platform, binary, archive_format, readme, *notices = line.split()
        rows.append(("quenlet-%s-%s.%s" % (VERSION, platform, archive_format), binary, preset))
    return rows


ARCHIVES = {archive: binary for archive, binary, _ in release_table()}
EPOCH = 1234567890  # 2009-02-13 23:31:30 UTC


def git(*args, cwd=SOURCE):
    return subprocess.run(["git", *args], cwd=cwd, capture_output=True, text=True, check=True).stdout


def clone(target):
    """A clone of the tree's commit at target, with the tree's uncommitted
    changes and new files copied in."""
    subprocess.run(["git", "clone", "-q", "--no-checkout", SOURCE, target], check=True)
    git("checkout", "-q", git("rev-parse", "HEAD").strip(), cwd=target)
    for name in git("ls-files", "-z", "--modified", "--others", "--exclude-standard").split("\0"):
        if name and os.path.isfile(os.path.join(SOURCE, name)):
            os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
            shutil.copy2(os.path.join(SOURCE, name), os.path.join(target, name))


def release(tree, env=None):
    completed = subprocess.run(["sh", os.path.join(tree, "scripts", "release.sh")], cwd=tree,
                               env=dict(os.environ, **(env or {})), capture_output=True, text=True, check=False)
    if completed.returncode:
        raise AssertionError("release.sh in %s failed:\n%s%s" % (tree, completed.stdout, completed.stderr))
    return os.path.join(tree, "dist")


def members(archive):
    """{name: bytes} of an archive's files, and the names of its folders."""
    files, folders = {}, set()
    if archive.endswith(".zip"):
        with zipfile.ZipFile(archive) as z:
            for info in z.infolist():
                if info.is_dir():
                    folders.add(info.filename.rstrip("/"))
                else:
                    files[info.filename] = z.read(info)
    else:
        with tarfile.open(archive) as t:
            for info in t.getmembers():
                if info.isdir():
                    folders.add(info.name)
                else:
                    files[info.name] = t.extractfile(info).read()
    return files, folders


def pe_header(data):
    """(TimeDateStamp, CheckSum, offset of CheckSum) of a PE image."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    stamp = struct.unpack_from("<I", data, pe + 8)[0]
    checksum_at = pe + 24 + 64
    return stamp, struct.unpack_from("<I", data, checksum_at)[0], checksum_at


def pe_checksum(data, checksum_at):
    """The PE CheckSum of an image: the 16-bit one's-complement-style sum
    Windows computes, with the field itself counted as 0, plus the length."""
    padded = data + b"\0" * (len(data) % 2)
    total = 0
    for offset, (word,) in zip(range(0, len(padded), 2), struct.iter_unpack("<H", padded)):
        if checksum_at <= offset < checksum_at + 4:
            continue
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return ((total & 0xFFFF) + (total >> 16)) + len(data)


def text_tokens(data):
    """The words of the printable runs of a binary, as strings(1) sees them."""
    return set(re.findall(rb"[A-Za-z0-9_.-]+", b"\n".join(re.findall(rb"[\x20-\x7e]{4,}", data))))


class Release(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        cls.trees = [os.path.join(WORK, "first", "quenlet"), os.path.join(WORK, "second-user", "src", "q")]
        cls.dists, cls.started = [], []
        for tree in cls.trees:
            clone(tree)
            if cls.started:
                while time.time() < cls.started[-1] + 2:  # a later second, whatever the build's speed
                    time.sleep(0.2)
            cls.started.append(time.time())
            cls.dists.append(release(tree))
        cls.commit_time = int(git("log", "-1", "--format=%ct"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(os.path.join(WORK, "wineprefix"), ignore_errors=True)  # 600 MB; the rest stays for a look

    def test_two_runs_give_the_same_archives(self):
        first, second = self.dists
        for name in [*ARCHIVES, "SHA256SUMS"]:
            with self.subTest(name):
                a, b = read(os.path.join(first, name)), read(os.path.join(second, name))
                if a != b and name in ARCHIVES:
                    differing = [n for n, d in members(os.path.join(first, name))[0].items()
                                 if members(os.path.join(second, name))[0].get(n) != d]
                    self.fail("%s differs between the runs, in %s" % (name, differing))
                self.assertEqual(a, b)

    def test_the_archives_hold_the_binary_its_readme_and_its_notices(self):
        dist = self.dists[0]
        self.assertEqual(sorted(os.listdir(dist)), sorted([*ARCHIVES, "SHA256SUMS"]))
        for name, binary in ARCHIVES.items():
            with self.subTest(name):
                top = name.rsplit(".", 2 if name.endswith(".tar.gz") else 1)[0]
                files, folders = members(os.path.join(dist, name))
                self.assertEqual(sorted(files), sorted(top + "/" + f for f in (binary, "README", "THIRD-PARTY-NOTICES")))
                self.assertEqual(folders, {top})
                readme = files[top + "/README"].decode()
                notices = files[top + "/THIRD-PARTY-NOTICES"].decode()
                self.assertIn("quenlet %s" % VERSION, readme)
                self.assertIn("QUENLET_TRACE", readme)
                self.assertNotIn("@", readme + notices.split("\n", 1)[0], "a placeholder left unfilled")

    def test_archive_entries_carry_the_commit_time_and_no_owner(self):
        dist = self.dists[0]
        with tarfile.open(os.path.join(dist, "quenlet-%s-linux-x86_64.tar.gz" % VERSION)) as t:
            for info in t.getmembers():
                self.assertEqual((info.mtime, info.uid, info.gid, info.uname, info.gname),
                                 (self.commit_time, 0, 0, "", ""), info.name)
        with zipfile.ZipFile(os.path.join(dist, "quenlet-%s-windows-x64.zip" % VERSION)) as z:
            stamp = time.gmtime(self.commit_time)
            for info in z.infolist():  # a zip's times are in steps of 2 seconds
                self.assertEqual(info.date_time, (*stamp[:5], stamp[5] // 2 * 2), info.filename)

    def test_sha256sum_checks_the_archives(self):
        completed = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=self.dists[0], capture_output=True,
                                   text=True, check=False)
        self.assertEqual(completed.returncode, 0, completed.stdout + completed.stderr)
        self.assertEqual(completed.stdout.count(": OK"), len(ARCHIVES))

    def test_no_binary_names_a_build_folder_the_user_or_the_host(self):
        names = {pwd.getpwuid(os.getuid()).pw_name, os.environ.get("USER", ""), os.environ.get("SUDO_USER", ""),
                 socket.gethostname(), socket.gethostname().split(".")[0]} - {""}
        # A name that the sources spell too (a host called "main") cannot be told apart.
        sources = b"".join(read(os.path.join(SOURCE, f)) for f in git("ls-files").split("\n")
                           if f.endswith((".cpp", ".h", ".c", ".rc.in", ".manifest")))
        names = {n for n in names if not re.search(rb"\b%s\b" % re.escape(n.encode()), sources)}
        for name in ARCHIVES:
            files, _ = members(os.path.join(self.dists[1], name))
            binary = next(data for path, data in files.items() if path.endswith(ARCHIVES[name]))
            with self.subTest(name):
                for folder in (SOURCE, WORK, "release-test", "second-user"):
                    self.assertNotIn(folder.encode(), binary)
                self.assertEqual(names & {t.decode() for t in text_tokens(binary)}, set())

    def test_the_pe_time_stamp_is_the_commits_with_its_checksum(self):
        for name in ARCHIVES:
            if ARCHIVES[name].endswith(".exe"):
                with self.subTest(name):
                    data = members(os.path.join(self.dists[0], name))[0][name.rsplit(".", 1)[0] + "/quenlet.exe"]
                    stamp, checksum, at = pe_header(data)
                    self.assertEqual(stamp, self.commit_time)
                    self.assertEqual(checksum, pe_checksum(data, at))

    def test_with_a_key_the_windows_exes_in_the_archives_are_signed(self):
        """A third run, with a throwaway PKCS#12 key: each exe verifies and,
        without its signature, is the unsigned run's; the Linux archive is
        the unsigned run's."""
        os.makedirs(os.path.join(WORK, "keys"), exist_ok=True)
        keys = Keys(os.path.join(WORK, "keys"))
        signed = os.path.join(WORK, "signed-dist")
        completed = subprocess.run(["sh", os.path.join(self.trees[1], "scripts", "release.sh"), "--dist", signed,
                                    "--pkcs12", keys.pkcs12, "--password-file", keys.password_file,
                                    "--name", "Quenlet"], capture_output=True, text=True, check=False)
        self.assertEqual(completed.returncode, 0, completed.stdout + completed.stderr)
        for name, binary in ARCHIVES.items():
            with self.subTest(name):
                unsigned = members(os.path.join(self.dists[1], name))[0]
                if not binary.endswith(".exe"):
                    self.assertEqual(read(os.path.join(signed, name)), read(os.path.join(self.dists[1], name)))
                    continue
                path = "%s/%s" % (name.rsplit(".", 1)[0], binary)
                exe = os.path.join(WORK, "signed.exe")
                with open(exe, "wb") as f:
                    f.write(members(os.path.join(signed, name))[0][path])
                self.assertEqual(verify(exe, keys.ca).returncode, 0)
                subprocess.run(["osslsigncode", "remove-signature", "-in", exe, "-out", exe + ".unsigned"],
                               check=True, capture_output=True)
                self.assertEqual(read(exe + ".unsigned"), unsigned[path])
                os.remove(exe + ".unsigned")

    def test_source_date_epoch_sets_the_pe_time_stamp(self):
        tree = self.trees[1]
        build = os.path.join(tree, "build", "release", "win32")
        env = dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH))
        for command in (["cmake", "--preset", "win32", "-B", build], ["cmake", "--build", build, "--target", "quenlet"]):
            subprocess.run(command, cwd=tree, env=env, check=True, stdout=subprocess.DEVNULL)
        data = read(os.path.join(build, "quenlet.exe"))
        stamp, checksum, at = pe_header(data)
        self.assertEqual(stamp, EPOCH)
        self.assertEqual(checksum, pe_checksum(data, at))

    def test_the_notices_name_everything_the_link_map_shows(self):
        """Each library and object file from outside the tree that the linker
        took in (its map), and each shared library the binary needs, is named
        in the archive's THIRD-PARTY-NOTICES."""
        tree = self.trees[1]
        for archive, binary, preset in release_table():
            with self.subTest(preset):
                build = os.path.join(tree, "build", "release", preset)
                link_map = os.path.join(build, "quenlet.map")
                for command in (["cmake", "--preset", preset, "-B", build, "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-Map=" + link_map],
                                ["cmake", "--build", build, "--target", "quenlet"]):
                    subprocess.run(command, cwd=tree, check=True, stdout=subprocess.DEVNULL)
                # GNU ld and lld both name a library's member as /path/libX.a(member.o)
                # and an object file by its path; the tree's own are below the tree.
                text = read(link_map).decode("latin-1")
                linked = {re.sub(r"^lib|\.a$", "", os.path.basename(path))
                          for path in re.findall(r"(?<!\S)(/[^\s()]+\.a)\(", text) if not path.startswith(tree)}
                linked |= {os.path.basename(path) for path in re.findall(r"(?<!\S)(/[^\s():]+\.o)(?=[:\s])", text)
                           if not path.startswith(tree)}
                if not binary.endswith(".exe"):
                    dynamic = subprocess.run(["objdump", "-p", os.path.join(build, binary)], capture_output=True,
                                             text=True, check=True).stdout
                    linked |= set(re.findall(r"NEEDED\s+(\S+)", dynamic))
                top = archive.rsplit(".", 2 if archive.endswith(".tar.gz") else 1)[0]
                notices = members(os.path.join(self.dists[0], archive))[0][top + "/THIRD-PARTY-NOTICES"].decode()
                self.assertTrue(linked)
                self.assertEqual({name for name in linked if name not in notices}, set())

    def test_the_32_bit_exe_from_its_archive_runs_the_sample(self):
        """With the sample's jar and the real Java VM beside it, in a Wine
        prefix of the test's own."""
        jvm = os.path.join(REAL_JVM, "win32", "jvm.dll")
        if not os.path.exists(jvm):
            self.skipTest("SKIPPED: no Java VM for Windows at %s" % jvm)
        dist = os.path.join(WORK, "first", "quenlet", "dist")
        app = os.path.join(WORK, "Sample App")
        with zipfile.ZipFile(os.path.join(dist, "quenlet-%s-windows-x86.zip" % VERSION)) as z:
            z.extractall(os.path.join(WORK, "unpacked"))
        os.makedirs(os.path.join(app, "jre", "bin", "client"))
        os.makedirs(os.path.join(app, "lib"))
        shutil.copyfile(os.path.join(WORK, "unpacked", "quenlet-%s-windows-x86" % VERSION, "quenlet.exe"),
                        os.path.join(app, "quenlet.exe"))
        shutil.copyfile(jvm, os.path.join(app, "jre", "bin", "client", "jvm.dll"))
        jdk = os.environ.get("QUENLET_JDK_HOME", "/usr/lib/jvm/java-17-openjdk-amd64")
        classes = os.path.join(WORK, "sample-classes")
        sources = [os.path.join(root, f) for root, _, files in os.walk(os.path.join(SOURCE, "sample", "src"))
                   for f in files if f.endswith(".java")]
        subprocess.run([os.path.join(jdk, "bin", "javac"), "--release", "8", "-Xlint:-options", "-d", classes,
                        *sources], check=True)
        subprocess.run([os.path.join(jdk, "bin", "jar"), "--create", "--file",
                        os.path.join(app, "lib", "quenlet-sample.jar"), "-C", classes, "."], check=True)
        prefix = os.path.join(WORK, "wineprefix")
        subprocess.run([os.path.join(SOURCE, "tests", "windows", "make-prefix.sh"), prefix, "win32"], check=True)
        env = dict(os.environ, QUENLET_WINEPREFIX=prefix, QUENLET_WINE="/usr/lib/wine/wine")
        try:
            completed = subprocess.run([os.path.join(SOURCE, "tests", "windows", "wine-run.sh"),
                                        os.path.join(app, "quenlet.exe"), "hello world", "second"],
                                       cwd=WORK, env=env, capture_output=True, text=True, timeout=120, check=False)
        finally:
            subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix), capture_output=True,
                           check=False)
        self.assertEqual(completed.returncode, 0, completed.stderr[-2000:])
        self.assertRegex(completed.stdout.replace("\r\n", "\n"),
                         r"2 argument\(s\)\n  \[hello world\]\n  \[second\]\n(.*\n)*heap limit MiB=64")


if __name__ == "__main__":
    unittest.main(verbosity=2)
