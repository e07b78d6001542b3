#!/usr/bin/env python3
"""Stored ink records open with standard tools: each text is AES-128-ECB (PKCS#7) under the
ink key of the settings, zero-padded to 16 bytes, and inside it the base64 of a big-endian
16-byte head and payload. Usage: check_stored_rows.py <ink_stored_rows executable>"""

import base64
import os
import struct
import subprocess
import sys
import tempfile

KEY = "Ts4kY9"


def open_row(stored):
    key_hex = KEY.encode().ljust(16, b"\0").hex()
    text = subprocess.run(["openssl", "enc", "-d", "-aes-128-ecb", "-K", key_hex, "-base64", "-A"],
                          input=stored.encode(), capture_output=True, check=True).stdout
    return base64.b64decode(text, validate=True)


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        values = struct.unpack_from(">" + fmt, self.data, self.at)
        self.at += struct.calcsize(">" + fmt)
        return values

    def counted(self, fmt):
        (count,) = self.take("H")
        return [self.take(fmt) for _ in range(count)]

    def done(self):
        assert self.at == len(self.data), f"{len(self.data) - self.at} bytes left over"


def main():
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home)
        env.pop("XDG_CONFIG_HOME", None)
        out = subprocess.run([sys.argv[1], KEY], env=env, capture_output=True, text=True, check=True).stdout
    rows = out.split()
    assert len(rows) == 5, rows

    heads = []
    for stored in rows:
        data = open_row(stored)
        r = Reader(data)
        heads.append(r.take("IIiI"))
        kind, number, index, extra = heads[-1]
        if (kind, extra) == (1, 1):
            width, colour = r.take("II")
            points = r.counted("dd")
            pressures = [p for (p,) in r.counted("d")]
            assert (width, colour) == (8, 0xFFED1C24)
            assert points == [(1.5, 2.5), (3.0, 4.0), (10.0, -2.0)], points
            assert pressures == [1.0, 0.5, 0.25], pressures
        elif (kind, extra) == (1, 3):
            assert r.take("IIdddd") == (6, 0xFF3F48CC, 30.0, 80.0, 150.0, 90.0)
        elif (kind, extra) == (2, 3):
            rows_hit = [v for (v,) in r.counted("I")]
            widths = [v for (v,) in r.counted("I")]
            counts = [v for (v,) in r.counted("I")]
            segments = r.counted("dddd")
            assert (rows_hit, widths, counts) == ([0, 1], [20, 30], [1, 2])
            assert segments == [(0, 0, 10, 0), (5, 5, 6, 6), (7, 7, 8, 8)], segments
            assert len(data) == 16 + 8 + 4 * 6 + 32 * 3
        elif (kind, extra) == (2, 4):
            assert r.take("dd") == (12.5, -3.0)
        elif kind == 4:
            pass
        else:
            raise AssertionError(f"unexpected head {heads[-1]}")
        r.done()

    assert heads == [(1, 1, -1, 1), (1, 2, -1, 3), (2, 3, 0, 3), (2, 4, 1, 4), (4, 5, 0, 1)], heads
    print(f"{len(rows)} stored rows opened with openssl and read with struct")


if __name__ == "__main__":
    main()
