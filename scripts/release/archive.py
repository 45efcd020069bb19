#!/usr/bin/env python3
"""Packs a folder into a release archive that is the same bytes on every run:
entries in byte order of their names, every time the one given, no owner
names, fixed modes (0755 for folders and executables, 0644 for the rest).

Usage: archive.py ARCHIVE FOLDER EPOCH
ARCHIVE ends in .zip or .tar.gz; the archive holds FOLDER's name as its top
folder. EPOCH is the time in seconds since 1970 (a zip holds no time before
1980: earlier ones become 1980-01-01).
"""
import gzip
import io
import os
import sys
import tarfile
import time
import zipfile


def entries(folder):
    """(name in the archive, path, is a folder, mode) below folder's parent, sorted."""
    parent = os.path.dirname(os.path.abspath(folder))
    found = []
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(root, name)
            is_folder = os.path.isdir(path)
            mode = 0o755 if is_folder or os.access(path, os.X_OK) else 0o644
            found.append((os.path.relpath(path, parent).replace(os.sep, "/"), path, is_folder, mode))
    top = os.path.basename(os.path.abspath(folder))
    found.append((top, folder, True, 0o755))
    return sorted(found, key=lambda entry: entry[0].encode("utf-8"))


def write_zip(archive, folder, epoch):
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(archive, "w") as z:
        for name, path, is_folder, mode in entries(folder):
            info = zipfile.ZipInfo(name + "/" if is_folder else name, stamp)
            info.create_system = 3  # Unix, so that the mode below is read
            info.external_attr = ((0o40000 if is_folder else 0o100000) | mode) << 16 | (0x10 if is_folder else 0)
            info.compress_type = zipfile.ZIP_STORED if is_folder else zipfile.ZIP_DEFLATED
            with open(path, "rb") if not is_folder else io.BytesIO() as f:
                z.writestr(info, f.read(), compresslevel=9)


def write_tar_gz(archive, folder, epoch):
    with open(archive, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=epoch,
                                                  compresslevel=9) as packed:
        with tarfile.open(fileobj=packed, mode="w", format=tarfile.PAX_FORMAT) as tar:
            for name, path, is_folder, mode in entries(folder):
                info = tarfile.TarInfo(name)
                info.mtime, info.mode, info.uid, info.gid, info.uname, info.gname = epoch, mode, 0, 0, "", ""
                if is_folder:
                    info.type = tarfile.DIRTYPE
                    tar.addfile(info)
                else:
                    info.size = os.path.getsize(path)
                    with open(path, "rb") as f:
                        tar.addfile(info, f)


def main():
    if len(sys.argv) != 4 or not sys.argv[3].isdigit() or not os.path.isdir(sys.argv[2]):
        sys.exit("usage: archive.py ARCHIVE.zip|ARCHIVE.tar.gz FOLDER EPOCH")
    archive, folder, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if archive.endswith(".zip"):
        write_zip(archive, folder, epoch)
    elif archive.endswith(".tar.gz"):
        write_tar_gz(archive, folder, epoch)
    else:
        sys.exit("archive.py: %s: the name must end in .zip or .tar.gz" % archive)


if __name__ == "__main__":
    main()
