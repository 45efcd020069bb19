#!/usr/bin/env python3
"""Exact command lines under Wine: each line goes to tail_print through
raw_run, byte for byte through the ANSI code page (CreateProcessA) or unit for
unit in UTF-16 (CreateProcessW); tail_print prints the line it got, the tail
cut from it and the arguments split from the tail, all as UTF-8.

Environment: QUENLET_WINEPREFIX, QUENLET_WINE (from the test), QUENLET_RAW_RUN,
QUENLET_TAIL_PRINT (the executables), QUENLET_WORK (a scratch folder),
QUENLET_CODE_PAGE (1252, the default, or 932: the prefix was made under
LANG=ja_JP.UTF-8 and the cases are Japanese)."""
import os
import subprocess
import sys

CODE_PAGE = os.environ.get("QUENLET_CODE_PAGE", "1252")
LANG = {"1252": "C.UTF-8", "932": "ja_JP.UTF-8"}[CODE_PAGE]

# (name, command line, tail, arguments): bytes in code page 1252, through CreateProcessA.
CASES_1252 = [
    ("closing quote ends the name", b'"ab"cd', b"cd", [b"cd"]),
    ("quote inside a bare name", b'tail.exe"q r" s', b'r" s', [b"r s"]),
    ("quoted program path", b'"C:\\Program Files\\q.exe" a "b c"', b'a "b c"', [b"a", b"b c"]),
    ("repeated spaces", b"prog   a    b   ", b"a    b   ", [b"a", b"b"]),
    ("tabs", b"prog\t\ta\tb\t", b"a\tb\t", [b"a", b"b"]),
    ("tab inside quotes", b'prog "a\tb"', b'"a\tb"', [b"a\tb"]),
    ("control bytes after the name", b"prog \x01\x02 x", b"x", [b"x"]),
    ("high bytes", b"prog caf\xe9 \xff\"x y\"", b"caf\xe9 \xff\"x y\"", [b"caf\xe9", b"\xffx y"]),
    ("empty quotes", b'prog "" a ""', b'"" a ""', [b"", b"a", b""]),
    ("empty quotes after a bare argument", b'prog a""', b'a""', [b"a"]),
    ("backslash before the closing quote", b'prog "C:\\Program Files\\"', b'"C:\\Program Files\\"',
     [b"C:\\Program Files\\"]),
    ("unclosed quote", b'prog a "b c ', b'a "b c ', [b"a", b"b c "]),
    ("name only", b"prog", b"", []),
    ("unclosed quoted name", b'"prog a b', b"", []),
    ("leading blank keeps every token", b"  a b", b"a b", [b"a", b"b"]),
]

# The same in code page 932: a double-byte character may end in 0x5C (U+8868
# is 95 5C, U+30BD is 83 5C) and its lead byte is in 0x81-0x9F or 0xE0-0xFC.
CASES_932 = [
    ("quoted name with trail bytes 0x5C", b'"C:\\\x83\x5c\\\x95\x5c\x8e\xa6.exe" a',
     b"a", [b"a"]),
    ("bare name with double-byte characters", b"\x95\x5c\x8e\xa6.exe \x95\x5c \"\x83\x5c x\"",
     b'\x95\x5c "\x83\x5c x"', [b"\x95\x5c", b"\x83\x5c x"]),
    ("quoted name ending in a lead-byte-like unit", b'"C:\\\x82\x9f" \x82\x9f',
     b"\x82\x9f", [b"\x82\x9f"]),
    ("plain line", b'prog "a b" c', b'"a b" c', [b"a b", b"c"]),
]

# (name, command line, tail, arguments): text, through CreateProcessW.
WIDE_CASES = [
    ("letters outside the code page", 'prog \u0141\u00f3d\u017a \u65e5\u672c.txt',
     '\u0141\u00f3d\u017a \u65e5\u672c.txt', ["\u0141\u00f3d\u017a", "\u65e5\u672c.txt"]),
    ("emoji, quotes, empty and tab", 'prog "\U0001F422 a" "" "x\ty" \U0001F422',
     '"\U0001F422 a" "" "x\ty" \U0001F422', ["\U0001F422 a", "", "x\ty", "\U0001F422"]),
    ("quoted name outside the code page", '"C:\\\u0141\u00f3d\u017a \u65e5\u672c\\\u8868\u793a.exe" "a b"',
     '"a b"', ["a b"]),
    # U+3041 is E3 81 81 in UTF-8, and 0x81 leads a double-byte character in
    # code page 932: it must not take the closing quote along.
    ("UTF-8 byte like a lead byte before the closing quote", '"C:\\\u3041" z', "z", ["z"]),
]


def ansi(data):
    """Bytes as Windows decodes them in the ANSI code page: in 1252 the five
    bytes that it leaves undefined become the code points of the same value."""
    if CODE_PAGE == "932":
        return data.decode("cp932")
    return "".join(bytes([b]).decode("cp1252") if b not in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else chr(b)
                   for b in data)


def escaped(data):
    return "".join(chr(b) if 0x20 < b < 0x7F and b != 0x5C else "\\x%02X" % b for b in data)


def dos_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    wine = os.environ["QUENLET_WINE"]
    raw_run = os.environ["QUENLET_RAW_RUN"]
    program = os.environ["QUENLET_TAIL_PRINT"]
    work = os.environ["QUENLET_WORK"]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, WINEPREFIX=os.environ["QUENLET_WINEPREFIX"], WINEDEBUG="-all", LANG=LANG, LC_ALL=LANG)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)

    # Every case as (name, wide, line file contents, the line, tail and
    # arguments as text); tail_print writes them as UTF-8.
    cases = [(name, False, line, ansi(line), ansi(tail), [ansi(a) for a in arguments])
             for name, line, tail, arguments in (CASES_932 if CODE_PAGE == "932" else CASES_1252)]
    cases += [(name, True, line.encode("utf-16-le"), line, tail, arguments)
              for name, line, tail, arguments in WIDE_CASES]
    failures = 0
    for index, (name, wide, data, line, tail, arguments) in enumerate(cases):
        line_file = os.path.join(work, "line%d.bin" % index)
        out_file = os.path.join(work, "out%d.txt" % index)
        err_file = os.path.join(work, "err%d.txt" % index)
        with open(line_file, "wb") as f:
            f.write(data)
        # Output to files, not pipes: Wine once hung writing into a pipe.
        with open(out_file, "wb") as out, open(err_file, "wb") as err:
            runner = [wine, raw_run] + (["-w"] if wide else [])
            code = subprocess.call(runner + [dos_path(program), dos_path(line_file)],
                                   stdout=out, stderr=err, env=env, cwd=work, timeout=60)
        with open(out_file, "rb") as f:
            got = f.read().decode("ascii", "replace").replace("\r\n", "\n").splitlines()
        utf8 = lambda text: text.encode("utf-8")
        expected = ["line " + escaped(utf8(line)), "tail " + escaped(utf8(tail)), "count %d" % len(arguments)]
        expected += ["arg " + escaped(utf8(a)) for a in arguments]
        if code != 0 or got != expected:
            failures += 1
            with open(err_file, "rb") as f:
                errors = f.read().decode("utf-8", "replace")
            print("FAIL %s (exit %d)\n  expected: %s\n  got:      %s\n  stderr: %s"
                  % (name, code, expected, got, errors.strip()[-500:]))
        else:
            print("ok   %s" % name)
    print("%d of %d command lines failed (code page %s)" % (failures, len(cases), CODE_PAGE))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
