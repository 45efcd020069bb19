#!/usr/bin/env python3
"""scripts/sign.sh on the built quenlet.exe, with a throwaway root CA and
code-signing certificate made here with openssl (no network): the signature
verifies against that CA and breaks with any changed byte; the signed exe still
passes the PE checks and runs under Wine against the stub jvm.dll; removing the
signature gives back the unsigned bytes. The key comes from a PKCS#12 file and,
when SoftHSM and OpenSSL's PKCS#11 engine are installed, from a token; the
time stamp from a local RFC 3161 server.

Environment (set by tests/release/CMakeLists.txt): QUENLET_EXE, QUENLET_EXE_BITS,
QUENLET_VERSION, QUENLET_OBJDUMP, QUENLET_STUB_JVM, QUENLET_WINE (the loader),
QUENLET_WINEPREFIXES (the prefixes to run in, separated by ";"), QUENLET_WORK.
"""
import glob
import http.server
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "windows"))
import winebench  # noqa: E402
from test_launcher import main_arguments  # noqa: E402

SIGN = os.path.join(SOURCE, "scripts", "sign.sh")
PE_CHECKS = os.path.join(SOURCE, "tests", "windows", "test_pe_image.py")
EXE = os.environ.get("QUENLET_EXE", "")
BITS = os.environ.get("QUENLET_EXE_BITS", "32")
VERSION = os.environ.get("QUENLET_VERSION", "")
OBJDUMP = os.environ.get("QUENLET_OBJDUMP", "")
STUB_JVM = os.environ.get("QUENLET_STUB_JVM", "")
WINE = os.environ.get("QUENLET_WINE", "")
PREFIXES = [p for p in os.environ.get("QUENLET_WINEPREFIXES", "").split(";") if p]
WORK = os.environ.get("QUENLET_WORK", "")
PASSWORD = "correct horse; 'battery' $staple"  # quotes and shell characters on purpose
SOFTHSM = "/usr/lib/softhsm/libsofthsm2.so"
NAME, URL = "Quenlet Sample Vendor", "https://quenlet.example/"


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, check=False, **options)


def openssl(*args):
    completed = run("openssl", *args)
    if completed.returncode:
        raise AssertionError("openssl %s: %s" % (args[0], completed.stderr))


def make_ca(folder, name):
    """A self-signed root CA: (certificate, key)."""
    cert, key = os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "30",
            "-subj", "/CN=" + name, "-addext", "basicConstraints=critical,CA:true",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return cert, key


def issue(folder, name, ca, usage):
    """A certificate for name issued by ca with the extended key usage given:
    (certificate, key)."""
    cert, key, csr = (os.path.join(folder, name + ext) for ext in (".pem", ".key", ".csr"))
    extensions = os.path.join(folder, name + ".ext")
    with open(extensions, "w") as f:
        f.write("basicConstraints=CA:false\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=critical,%s\n" % usage)
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=" + name)
    openssl("x509", "-req", "-in", csr, "-CA", ca[0], "-CAkey", ca[1], "-set_serial", "0x" + os.urandom(8).hex(),
            "-out", cert, "-days", "30", "-extfile", extensions)
    return cert, key


def verify(exe, ca):
    return run("osslsigncode", "verify", "-CAfile", ca, "-TSA-CAfile", ca, "-in", exe)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def signature_value(data):
    """The offset in a signed PE file of the signer's signature value: the
    last bytes of the PKCS#7 blob in the certificate table (256 of them for
    an RSA 2048-bit key), which osslsigncode writes without unsigned
    attributes when no time stamp is asked for."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    directories = optional + (96 if struct.unpack_from("<H", data, optional)[0] == 0x10B else 112)
    table = struct.unpack_from("<I", data, directories + 4 * 8)[0]
    der = table + 8  # after the WIN_CERTIFICATE header
    assert data[der] == 0x30 and data[der + 1] == 0x82, "not a DER sequence with a 2-byte length"
    end = der + 4 + struct.unpack_from(">H", data, der + 2)[0]
    return end - 256


class Keys:
    """The throwaway CA, the code-signing key in a PKCS#12 file, and the
    password in a file; made once for the whole run."""

    def __init__(self, folder):
        self.folder = folder
        self.ca, self.ca_key = make_ca(folder, "Quenlet Test Root")
        self.cert, self.key = issue(folder, "Quenlet Test Signer", (self.ca, self.ca_key), "codeSigning")
        self.chain = os.path.join(folder, "chain.pem")
        with open(self.chain, "wb") as f:
            f.write(read(self.cert) + read(self.ca))
        self.password_file = os.path.join(folder, "password")
        with open(self.password_file, "w") as f:
            f.write(PASSWORD)
        self.pkcs12 = os.path.join(folder, "signer.p12")
        openssl("pkcs12", "-export", "-inkey", self.key, "-in", self.cert, "-certfile", self.ca,
                "-out", self.pkcs12, "-passout", "file:" + self.password_file)


class SigningCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not (EXE and os.path.exists(EXE)):
            raise unittest.SkipTest("SKIPPED: no quenlet.exe configured")
        if not shutil.which("osslsigncode"):
            raise unittest.SkipTest("SKIPPED: osslsigncode is missing (scripts/install-deps.sh windows)")
        os.makedirs(WORK, exist_ok=True)
        cls.folder = tempfile.mkdtemp(prefix=cls.__name__ + "-", dir=WORK)
        cls.keys = Keys(cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def copy(self, name):
        target = os.path.join(self.folder, name)
        shutil.copyfile(EXE, target)
        return target

    def sign(self, *args, env=None):
        full_env = {k: v for k, v in os.environ.items() if k != "QUENLET_SIGN_PASSWORD"}
        full_env.update(env or {})
        return run("sh", SIGN, *args, env=full_env)

    def assertSigned(self, completed, exe):
        self.assertEqual(completed.returncode, 0, completed.stderr)
        verified = verify(exe, self.keys.ca)
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
        return verified.stdout


class Signed(SigningCase):
    """One copy signed with the PKCS#12 key, its password from the environment."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.exe = os.path.join(cls.folder, "quenlet.exe")
        shutil.copyfile(EXE, cls.exe)
        cls.signing = run("sh", SIGN, "--pkcs12", cls.keys.pkcs12, "--name", NAME, "--url", URL, cls.exe,
                          env=dict(os.environ, QUENLET_SIGN_PASSWORD=PASSWORD))

    def test_verifies_against_its_ca_with_the_signers_name_and_url(self):
        report = self.assertSigned(self.signing, self.exe)
        self.assertIn("Text description: " + NAME, report)
        self.assertIn("URL description: " + URL, report)
        self.assertIn("SHA256", report.upper().replace("-", ""))

    def test_does_not_verify_against_another_ca(self):
        other, _ = make_ca(self.folder, "Another Root")
        self.assertNotEqual(verify(self.exe, other).returncode, 0)

    def test_any_changed_byte_fails_verification(self):
        data = read(self.exe)
        unsigned_size = os.path.getsize(EXE)
        for where, offset in (("the code", 0x600), ("the image's last byte", unsigned_size - 1),
                              ("the signer's signature value", signature_value(data) + 16)):
            with self.subTest(where):
                changed = os.path.join(self.folder, "changed.exe")
                with open(changed, "wb") as f:
                    f.write(data[:offset] + bytes([data[offset] ^ 0x01]) + data[offset + 1:])
                self.assertNotEqual(verify(changed, self.keys.ca).returncode, 0)

    def test_removing_the_signature_gives_back_the_unsigned_bytes(self):
        removed = os.path.join(self.folder, "removed.exe")
        completed = run("osslsigncode", "remove-signature", "-in", self.exe, "-out", removed)
        self.assertEqual(completed.returncode, 0, completed.stderr)
        self.assertEqual(read(removed), read(EXE))

    def test_passes_the_pe_checks(self):
        completed = run(sys.executable, PE_CHECKS, self.exe, BITS, VERSION, OBJDUMP)
        self.assertEqual(completed.returncode, 0, completed.stderr)
        added = os.path.getsize(self.exe) - os.path.getsize(EXE)
        print("\nthe signature adds %d bytes (%d -> %d)" % (added, os.path.getsize(EXE), os.path.getsize(self.exe)),
              file=sys.stderr)

    def test_runs_against_the_stub_vm_in_each_prefix(self):
        if not (WINE and PREFIXES and STUB_JVM):
            self.skipTest("SKIPPED: no Wine prefix configured")
        app = os.path.join(self.folder, "Quenlet App")
        shutil.copyfile(self.exe, os.path.join(os.makedirs(app, exist_ok=True) or app, "quenlet.exe"))
        jvm = os.path.join(app, *winebench.JRE_PARTS)
        os.makedirs(os.path.dirname(jvm), exist_ok=True)
        shutil.copyfile(STUB_JVM, jvm)
        for prefix in PREFIXES:
            with self.subTest(prefix=os.path.basename(prefix)):
                log = os.path.join(self.folder, "stub.log")
                if os.path.exists(log):
                    os.remove(log)
                env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "JAVA_HOME")}
                env.update(WINEPREFIX=prefix, WINEDEBUG="-all", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                           QUENLET_STUB_LOG=winebench.dos_path(log))
                completed = run(WINE, os.path.join(app, "quenlet.exe"), "signed", "and running", env=env,
                                cwd=self.folder, stdin=subprocess.DEVNULL, timeout=60)
                subprocess.run(["wineserver", "-k"], env=env, capture_output=True, check=False)
                self.assertEqual(completed.returncode, 0, completed.stderr[-2000:])
                self.assertEqual(main_arguments(winebench.read_log(log)), ["signed", "and running"])


class Script(SigningCase):
    """What sign.sh passes to osslsigncode, and what it does with bad input."""

    def fake_osslsigncode(self):
        """A PATH on which osslsigncode records its arguments and standard
        input, then signs for real."""
        folder = os.path.join(self.folder, "fake-bin")
        os.makedirs(folder, exist_ok=True)
        record = os.path.join(self.folder, "arguments")
        with open(os.path.join(folder, "osslsigncode"), "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$@" > "%s"\nexec "%s" "$@"\n'
                    % (record, shutil.which("osslsigncode")))
        os.chmod(os.path.join(folder, "osslsigncode"), 0o755)
        return folder + os.pathsep + os.environ["PATH"], record

    def test_the_password_is_never_on_a_command_line(self):
        path, record = self.fake_osslsigncode()
        for source, args, env in (
                ("environment", (), {"QUENLET_SIGN_PASSWORD": PASSWORD}),
                ("file", ("--password-file", self.keys.password_file), {})):
            with self.subTest(source):
                exe = self.copy("quenlet.exe")
                completed = self.sign("--pkcs12", self.keys.pkcs12, *args, "--timestamp", "http://127.0.0.1:9/",
                                      "--timestamp", "http://127.0.0.1:10/", exe, env=dict(env, PATH=path))
                arguments = read(record).decode().splitlines()
                self.assertNotEqual(completed.returncode, 0, "no time-stamp server listens there")
                self.assertFalse(any(PASSWORD in a or "correct horse" in a for a in arguments), arguments)
                self.assertIn("-readpass", arguments)
                self.assertIn("sha256", arguments)
                self.assertEqual([arguments[i + 1] for i, a in enumerate(arguments) if a == "-ts"],
                                 ["http://127.0.0.1:9/", "http://127.0.0.1:10/"])
                self.assertEqual(read(exe), read(EXE), "a failed signing changed the exe")

    def test_password_from_a_file(self):
        exe = self.copy("quenlet.exe")
        os.chmod(exe, 0o750)
        self.assertSigned(self.sign("--pkcs12", self.keys.pkcs12, "--password-file", self.keys.password_file, exe),
                          exe)
        self.assertEqual(os.stat(exe).st_mode & 0o777, 0o750, "signing changed the file's mode")

    def test_signs_every_exe_given(self):
        exes = [self.copy("first.exe"), self.copy("second.exe")]
        completed = self.sign("--pkcs12", self.keys.pkcs12, "--password-file", self.keys.password_file, *exes)
        for exe in exes:
            self.assertSigned(completed, exe)

    def test_bad_input_fails_clearly_and_changes_nothing(self):
        exe = self.copy("quenlet.exe")
        wrong = os.path.join(self.folder, "wrong-password")
        with open(wrong, "w") as f:
            f.write("not it")
        p12 = ("--pkcs12", self.keys.pkcs12)
        token = ("--pkcs11-module", SOFTHSM, "--key", "pkcs11:object=x", "--certs", self.keys.chain)
        cases = [
            ("wrong password", (*p12, "--password-file", wrong, exe), "signing"),
            ("no password", (*p12, exe), "no password"),
            ("no key", ("--password-file", wrong, exe), "no key"),
            ("two keys", (*p12, *token, "--password-file", wrong, exe), "not both"),
            ("token without certificates", ("--pkcs11-module", SOFTHSM, "--key", "pkcs11:object=x",
                                            "--password-file", wrong, exe), "needs --key and --certs"),
            ("missing PKCS#12 file", ("--pkcs12", exe + ".p12", "--password-file", wrong, exe), "cannot read"),
            ("missing exe", (*p12, "--password-file", wrong, exe + ".missing"), "no such file"),
            ("no exe", (*p12, "--password-file", wrong), "no executable"),
            ("option without value", (*p12, "--password-file"), "needs a value"),
            ("unknown option", ("--sha1", *p12, exe), "unknown option"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                completed = self.sign(*args)
                self.assertNotEqual(completed.returncode, 0)
                self.assertIn(message, completed.stderr)
                self.assertEqual(read(exe), read(EXE))
                self.assertFalse(os.path.exists(exe + ".signing"))


class Token(SigningCase):
    """The key on a PKCS#11 token: SoftHSM's module through OpenSSL's PKCS#11 engine."""

    def test_signs_with_a_key_on_a_token(self):
        tool = shutil.which("softhsm2-util")
        engine = glob.glob("/usr/lib/*/engines-3/*pkcs11.so")
        if not (tool and os.path.exists(SOFTHSM) and engine):
            self.skipTest("SKIPPED: SoftHSM or OpenSSL's PKCS#11 engine is missing "
                          "(softhsm2, libengine-pkcs11-openssl: scripts/install-deps.sh windows)")
        tokens = os.path.join(self.folder, "tokens")
        os.makedirs(tokens)
        config = os.path.join(self.folder, "softhsm2.conf")
        with open(config, "w") as f:
            f.write("directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n" % tokens)
        env = dict(os.environ, SOFTHSM2_CONF=config)
        pin = os.path.join(self.folder, "pin")
        with open(pin, "w") as f:
            f.write("2468")
        key8 = os.path.join(self.folder, "signer.p8")
        openssl("pkcs8", "-topk8", "-nocrypt", "-in", self.keys.key, "-out", key8)
        for args in (("--init-token", "--free", "--label", "quenlet-test", "--pin", "2468", "--so-pin", "1357"),
                     ("--import", key8, "--token", "quenlet-test", "--label", "signer", "--id", "01",
                      "--pin", "2468")):
            completed = run(tool, *args, env=env)
            self.assertEqual(completed.returncode, 0, completed.stderr)
        exe = self.copy("quenlet.exe")
        completed = self.sign("--pkcs11-module", SOFTHSM, "--key", "pkcs11:token=quenlet-test;object=signer",
                              "--certs", self.keys.chain, "--password-file", pin, exe, env=env)
        self.assertSigned(completed, exe)


class TimeStampServer(http.server.BaseHTTPRequestHandler):
    """An RFC 3161 server on 127.0.0.1: openssl ts answers each query."""
    config = None

    def do_POST(self):
        query = self.rfile.read(int(self.headers["Content-Length"]))
        reply = subprocess.run(["openssl", "ts", "-reply", "-config", self.config, "-queryfile", "/dev/stdin",
                                "-out", "/dev/stdout"], input=query, capture_output=True, check=False).stdout
        self.send_response(200 if reply else 500)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


class TimeStamp(SigningCase):
    def test_the_signature_carries_the_servers_time_stamp(self):
        cert, key = issue(self.folder, "Quenlet Test Time Stamps", (self.keys.ca, self.keys.ca_key), "timeStamping")
        TimeStampServer.config = os.path.join(self.folder, "tsa.cnf")
        with open(TimeStampServer.config, "w") as f:
            f.write("[tsa]\ndefault_tsa = this\n[this]\nserial = %s/tsa.serial\nsigner_cert = %s\n"
                    "signer_key = %s\ncerts = %s\nsigner_digest = sha256\ndefault_policy = 1.3.6.1.4.1.99999.1\n"
                    "digests = sha256\ness_cert_id_alg = sha256\n" % (self.folder, cert, key, self.keys.ca))
        server = http.server.HTTPServer(("127.0.0.1", 0), TimeStampServer)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            exe = self.copy("quenlet.exe")
            completed = self.sign("--pkcs12", self.keys.pkcs12, "--password-file", self.keys.password_file,
                                  "--timestamp", "http://127.0.0.1:%d/" % server.server_port, exe)
        finally:
            server.shutdown()
            server.server_close()
        report = self.assertSigned(completed, exe)
        print("\nthe signature with its time stamp adds %d bytes" % (os.path.getsize(exe) - os.path.getsize(EXE)),
              file=sys.stderr)
        self.assertIn("Timestamp Server Signature verification: ok", report)


if __name__ == "__main__":
    unittest.main(verbosity=2)
