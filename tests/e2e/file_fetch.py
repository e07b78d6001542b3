#!/usr/bin/env python3
"""Downloads one published file from a central's file host over the file link, with the
independent client of the file-link tests, and checks it against the hashes the host sent.

    file_fetch.py ADDRESS PORT FOLDER NAME OUT_DIR

Prints "fetched <bytes> sha256=<hex>" and exits 0, or "fetch failed ..." and exits 1.
"""
import hashlib
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "files"))
import file_link_test as link  # noqa: E402


def main():
    address, port, folder, name, out_dir = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
    out = os.path.join(out_dir, name)
    meta = os.path.join(out_dir, "FileMeta", name)
    os.makedirs(os.path.dirname(meta), exist_ok=True)
    code, _, got = link.download(port, folder, name, out, meta, host=address)
    if code != 1 or link.failures:
        print("fetch failed code=%s %s" % (code, "; ".join(link.failures)), flush=True)
        return 1
    with open(out, "rb") as f:
        data = f.read()
    md5, sha, total, offset = link.read_sidecar(meta)
    if (hashlib.md5(data).digest(), hashlib.sha256(data).digest()) != (md5, sha) or not total == offset == len(data):
        print("fetch failed: the file does not match the host's hashes", flush=True)
        return 1
    print("fetched %d sha256=%s" % (got, sha.hex()), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
