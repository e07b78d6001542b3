#!/usr/bin/env python3
"""An independent client of the file link (struct + hmac, standard library only) against the file
host on loopback: downloads, interrupted and resumed downloads, uploads with stored-name variants,
admission of parallel uploads, pause and resume, and refusal of every path that leaves the host's
folders.

    file_link_test.py FILE_HOST_EXECUTABLE
"""
import hashlib
import hmac
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import uuid

# The link key this build uses when the settings name none.
LINK_KEY = b"Kestranel-link/7Qm2Zp4Rt8Wv1Xy5Bc9Df3Gh6Jk0Ln2Mp4Qr8St1Uv5Wx9Yz3Ab7Cd-2026!"
CHUNK = 1280
KEEP_ALIVE = b"\x00\x00"

T_DOWNLOAD, T_UPLOAD, T_RESPONSE, T_PAUSE, T_RESUME, T_FINISH, T_CHUNK, T_LAST = 1, 2, 3, 4, 5, 6, 7, 8

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


# ---- wire format -------------------------------------------------------------------------------

def frame(ftype, body):
    assert len(body) <= 2047
    return struct.pack(">BB", (ftype << 3) | (len(body) >> 8), len(body) & 0xFF) + body


def text(s):
    raw = s.encode("utf-8") if isinstance(s, str) else s
    return struct.pack(">H", len(raw)) + raw


def request(ftype, rid, folder, name, row=0, col=0, flag=0, value=0, md5=b"\0" * 16, sha=b"\0" * 32,
            key=LINK_KEY):
    challenge = uuid.uuid4().bytes
    tag = hmac.new(key, challenge, hashlib.sha256).digest()
    body = struct.pack(">I", rid) + challenge + tag + text(folder) + text(name) + struct.pack(">BB", row, col)
    if flag == 1 or value > 0:
        body += struct.pack(">BQ", flag, value) + md5 + sha
    return frame(ftype, body)


class Link:
    """One file-link connection with a frame reader."""

    def __init__(self, port, host="127.0.0.1", source=None):
        self.sock = socket.create_connection((host, port), timeout=30,
                                             source_address=(source, 0) if source else None)
        self.buf = b""
        self.last_send = time.monotonic()

    def send(self, data):
        self.sock.sendall(data)
        self.last_send = time.monotonic()

    def keep_alive(self):
        if time.monotonic() - self.last_send > 5:
            self.send(KEEP_ALIVE)

    def frame(self, timeout=30):
        """(type, body) of the next frame, None on timeout or close."""
        deadline = time.monotonic() + timeout
        while True:
            if len(self.buf) >= 2:
                n = ((self.buf[0] & 7) << 8) | self.buf[1]
                if len(self.buf) >= 2 + n:
                    ftype = self.buf[0] >> 3
                    body = self.buf[2:2 + n]
                    self.buf = self.buf[2 + n:]
                    if ftype == 0:
                        continue
                    return ftype, body
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.keep_alive()
            self.sock.settimeout(min(left, 1.0))
            try:
                data = self.sock.recv(1 << 20)
            except socket.timeout:
                continue
            except OSError:
                return None
            if not data:
                return None
            self.buf += data

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def parse_response(body):
    rid, value, n = struct.unpack(">IQH", body[:14])
    name = body[14:14 + n].decode("utf-8")
    hashes = body[14 + n:]
    return rid, value, name, hashes


def parse_finish(body):
    return struct.unpack(">IB", body)


# ---- sidecar -----------------------------------------------------------------------------------

SIDECAR = struct.Struct(">16s32sQQ")


def sidecar_path(directory, sub, name):
    return os.path.join(directory, sub, "FileMeta", name)


def write_sidecar(path, md5, sha, total, offset):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(SIDECAR.pack(md5, sha, total, offset))


def read_sidecar(path):
    with open(path, "rb") as f:
        return SIDECAR.unpack(f.read(SIDECAR.size))


def digests(data):
    return hashlib.md5(data).digest(), hashlib.sha256(data).digest()


# ---- the host ----------------------------------------------------------------------------------

class Host:
    def __init__(self, exe, published, collection):
        self.proc = subprocess.Popen([exe, published, collection], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1)
        self.lines = []
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.port = int(self.wait(lambda l: l.startswith("port ")).split()[1])

    def _read(self):
        for line in self.proc.stdout:
            with self.cond:
                self.lines.append(line.strip())
                self.cond.notify_all()

    def wait(self, match, timeout=20, start=0):
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for line in self.lines[start:]:
                    if match(line):
                        return line
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def command(self, line):
        with self.cond:
            start = len(self.lines)
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        got = self.wait(lambda l: l == "ok", start=start)
        assert got, "host did not answer " + line
        with self.cond:
            return self.lines[start:]

    def progress(self):
        with self.cond:
            return [tuple(int(x) for x in l.split()[1:]) for l in self.lines if l.startswith("progress ")]

    def stop(self):
        try:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
        except OSError:
            pass
        try:
            return self.proc.wait(30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return -9


# ---- transfers ---------------------------------------------------------------------------------

def download(port, folder, name, out_path, meta_path, stop_after=None, row=0, col=0, host="127.0.0.1"):
    """Downloads into out_path keeping a sidecar; resumes from the sidecar when it holds an offset.
    Returns (finish code or None, first chunk number, bytes received in this call)."""
    flag, offset, md5, sha = 0, 0, b"\0" * 16, b"\0" * 32
    if os.path.exists(meta_path):
        md5, sha, total, offset = read_sidecar(meta_path)
        flag = 1 if total > 0 and offset > 0 else 0
    link = Link(port, host)
    try:
        link.send(request(T_DOWNLOAD, 7001, folder, name, row, col, flag, offset, md5, sha))
        first = None
        got = 0
        out = None
        while True:
            f = link.frame()
            if f is None:
                return None, first, got
            ftype, body = f
            if ftype == T_FINISH:
                return parse_finish(body)[1], first, got
            if ftype == T_RESPONSE:
                rid, total, rname, hashes = parse_response(body)
                check(rid == 7001 and rname == "" and len(hashes) == 48, "download response carries id and hashes")
                mode = "r+b" if os.path.exists(out_path) else "w+b"
                out = open(out_path, mode)
                if offset == 0:
                    write_sidecar(meta_path, hashes[:16], hashes[16:], total, 0)
                out.seek(offset)
                continue
            if ftype in (T_CHUNK, T_LAST):
                number = struct.unpack(">I", body[:4])[0]
                if first is None:
                    first = number
                out.write(body[4:])
                out.flush()
                offset += len(body) - 4
                got += len(body) - 4
                m, s, total, _ = read_sidecar(meta_path)
                write_sidecar(meta_path, m, s, total, offset)
                if ftype == T_LAST:
                    link.send(frame(T_FINISH, struct.pack(">IB", 7001, 1)))
                    out.close()
                    return 1, first, got
                if stop_after is not None and got >= stop_after:
                    out.close()
                    return "interrupted", first, got
    finally:
        link.close()


def open_upload(port, rid, folder, name, data, row=0, col=0, flag=0):
    md5, sha = digests(data)
    link = Link(port)
    link.send(request(T_UPLOAD, rid, folder, name, row, col, flag, len(data), md5, sha))
    return link


def send_data(link, rid, data, start=0):
    number = start // CHUNK
    pos = start
    while True:
        rest = len(data) - pos
        last = rest <= CHUNK
        piece = data[pos:pos + (rest if last else CHUNK)]
        number += 1
        link.send(frame(T_LAST if last else T_CHUNK, struct.pack(">I", number) + piece))
        pos += len(piece)
        if last:
            return


def upload(port, rid, folder, name, data, row=0, col=0, flag=0):
    """(response name or None, response offset, finish code)."""
    link = open_upload(port, rid, folder, name, data, row, col, flag)
    try:
        f = link.frame()
        if f is None:
            return None, None, None
        if f[0] == T_FINISH:
            return None, None, parse_finish(f[1])[1]
        _, offset, stored, _ = parse_response(f[1])
        if len(data) > 0 and offset == len(data):
            return stored, offset, "held"
        if offset < len(data):
            send_data(link, rid, data, offset)
        f = link.frame()
        return stored, offset, parse_finish(f[1])[1] if f and f[0] == T_FINISH else None
    finally:
        link.close()


# ---- the scenarios -----------------------------------------------------------------------------

def snapshot(root, skip):
    seen = {}
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if os.path.join(folder, d) not in skip]
        for f in files:
            p = os.path.join(folder, f)
            st = os.stat(p)
            seen[p] = (st.st_size, st.st_mtime_ns)
    return seen


def publish(published, sub, name, data):
    os.makedirs(os.path.join(published, sub), exist_ok=True)
    with open(os.path.join(published, sub, name), "wb") as f:
        f.write(data)
    md5, sha = digests(data)
    write_sidecar(sidecar_path(published, sub, name), md5, sha, len(data), len(data))


def main():
    exe = sys.argv[1]
    root = tempfile.mkdtemp(prefix="filelink.")
    published = os.path.join(root, "host", "FtpServer")
    collection = os.path.join(root, "host", "FileCollection")
    client = os.path.join(root, "client")
    outside = os.path.join(root, "outside")
    for d in (published, collection, client, outside):
        os.makedirs(d)
    # A complete file just outside the host's folders, the bait of every traversal.
    secret = b"not for seats" * 100
    with open(os.path.join(outside, "secret.txt"), "wb") as f:
        f.write(secret)
    md5, sha = digests(secret)
    write_sidecar(os.path.join(outside, "FileMeta", "secret.txt"), md5, sha, len(secret), len(secret))

    big = os.urandom(50 * 1024 * 1024)
    publish(published, "Team", "big.bin", big)
    host = Host(exe, published, collection)
    port = host.port
    try:
        # 50 MB download, sha256 equal.
        out = os.path.join(client, "big.bin")
        meta = os.path.join(client, "FileMeta", "big.bin")
        code, first, got = download(port, "Team", "big.bin", out, meta)
        with open(out, "rb") as f:
            check(code == 1 and first == 1 and hashlib.sha256(f.read()).digest() == hashlib.sha256(big).digest(),
                  "50 MB download arrives whole (sha256 equal)")

        # Interrupted after 20 MB, then resumed from the client's sidecar.
        os.remove(out)
        os.remove(meta)
        code, first, got = download(port, "Team", "big.bin", out, meta, stop_after=20 * 1024 * 1024)
        m, s, total, offset = read_sidecar(meta)
        check(code == "interrupted" and total == len(big) and offset == got and m == hashlib.md5(big).digest(),
              "interrupted download leaves a sidecar with total %d and offset %d" % (total, offset))
        code, first, rest = download(port, "Team", "big.bin", out, meta)
        with open(out, "rb") as f:
            whole = hashlib.sha256(f.read()).digest() == hashlib.sha256(big).digest()
        check(code == 1 and first == offset // CHUNK + 1 and rest == len(big) - offset and whole,
              "resumed download starts at chunk %s and completes the file" % first)
        m, s, total, offset = read_sidecar(meta)
        check(total == offset == len(big), "client sidecar shows the file complete")

        # A resume whose hashes differ from the host's file: finish 254, no data.
        write_sidecar(meta, b"\1" * 16, s, total, 2560)
        code, first, rest = download(port, "Team", "big.bin", out, meta)
        check(code == 254 and first is None, "resume with other hashes gets finish 254 and no data")

        # A wrong tag: finish 255, and the link stays usable.
        link = Link(port)
        link.send(request(T_DOWNLOAD, 9, "Team", "big.bin", key=b"not the key"))
        f = link.frame()
        check(f is not None and f[0] == T_FINISH and parse_finish(f[1]) == (9, 255), "bad tag gets finish 255")
        link.send(request(T_DOWNLOAD, 10, "Team", "missing.bin"))
        f = link.frame()
        check(f is not None and parse_finish(f[1]) == (10, 253), "same link then answers a missing file with 253")
        link.close()

        # Outside a session no upload is taken.
        check(upload(port, 11, "Screen", "shot.jpg", b"x" * 100)[2] == 253, "upload outside a session: 253")
        check(upload(port, 12, "42", "a.txt", b"x" * 100, 1, 1)[2] == 3, "seat upload outside a session: 3")

        # A session with seats linked from loopback and uploads allowed under batch 42.
        host.command("session 1")
        for c in range(1, 7):
            host.command("link 1 %d 127.0.0.1" % c)
        host.command("link 2 1 127.0.0.1")
        host.command("link 3 3 10.9.9.9")
        host.command("batch 42")

        seat_dir = os.path.join(collection, "42", "Seat_1_1")
        first_doc = os.urandom(5000)
        second_doc = os.urandom(7000)
        stored, offset, code = upload(port, 20, "42", "report.docx", first_doc, 1, 1)
        check(stored == "report.docx" and offset == 0 and code == 1, "first upload stored as report.docx")
        stored, offset, code = upload(port, 21, "42", "report.docx", second_doc, 1, 1)
        check(stored == "report1.docx" and code == 1, "other content of the same name stored as report1.docx")
        with open(os.path.join(seat_dir, "report1.docx"), "rb") as f:
            check(f.read() == second_doc, "report1.docx holds the second upload")
        stored, offset, code = upload(port, 22, "42", "report.docx", first_doc, 1, 1)
        check(stored == "report.docx" and offset == len(first_doc) and code == "held",
              "same content again: host already holds it (offset = size)")
        check(upload(port, 23, "41", "x.txt", b"x", 1, 1)[2] == 3, "folder other than the batch: finish 3")
        check(upload(port, 24, "42", "x.txt", b"x", 3, 3)[2] == 3, "seat linked from another address: finish 3")
        check(upload(port, 25, "Screen", "huge.bin", b"", 0, 0, 0)[2] == 1, "empty upload is stored at once")
        link = Link(port)
        link.send(request(T_UPLOAD, 26, "Screen", "huge.bin", 0, 0, 0, 1 << 62))
        f = link.frame()
        check(f is not None and parse_finish(f[1]) == (26, 253), "declared size above the free space: 253")
        link.close()
        progress = host.progress()
        check(any(p[1] == 2 for p in progress) and any(p[1] == 1 for p in progress),
              "seat uploads are reported transferring and complete")

        # An interrupted upload resumes where the host's sidecar stands; a vouched upload whose
        # stored copy differs is refused with 254.
        data = os.urandom(CHUNK * 30 + 5)
        link = open_upload(port, 30, "42", "resume.bin", data, 1, 2)
        f = link.frame()
        check(f is not None and f[0] == T_RESPONSE and parse_response(f[1])[1] == 0, "new upload starts at 0")
        for n in range(10):
            link.send(frame(T_CHUNK, struct.pack(">I", n + 1) + data[n * CHUNK:(n + 1) * CHUNK]))
        meta = sidecar_path(os.path.join(collection, "42"), "Seat_1_2", "resume.bin")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and read_sidecar(meta)[3] < 10 * CHUNK:
            time.sleep(0.01)
        link.close()
        check(read_sidecar(meta)[2:] == (len(data), 10 * CHUNK), "host sidecar keeps the offset of written chunks")
        time.sleep(0.3)
        stored, offset, code = upload(port, 31, "42", "resume.bin", data, 1, 2, flag=1)
        with open(os.path.join(collection, "42", "Seat_1_2", "resume.bin"), "rb") as f:
            check(stored == "resume.bin" and offset == 10 * CHUNK and code == 1 and f.read() == data,
                  "upload resumed at %s and stored intact" % offset)
        check(upload(port, 32, "42", "resume.bin", os.urandom(100), 1, 2, flag=1)[2] == 254,
              "vouched upload over a different stored copy: 254")

        # The batch changes during a seat's upload: finish 3 and status 3.
        link = open_upload(port, 33, "42", "cut.bin", os.urandom(CHUNK * 10), 1, 3)
        f = link.frame()
        link.send(frame(T_CHUNK, struct.pack(">I", 1) + b"x" * CHUNK))
        start = len(host.progress())
        host.command("batch 0")
        f = link.frame()
        check(f is not None and f[0] == T_FINISH and parse_finish(f[1]) == (33, 3), "batch changed mid-upload: finish 3")
        check(host.wait(lambda l: l.startswith("progress ") and l.split()[2] == "3") is not None,
              "the cut upload is reported with status 3")
        link.close()
        host.command("batch 42")

        # The central claims a file while it is uploaded: finish 252, status 252 (-4).
        link = open_upload(port, 34, "42", "claimed.bin", os.urandom(CHUNK * 10), 1, 4)
        f = link.frame()
        lines = host.command("claim " + os.path.join(collection, "42", "Seat_1_4", "claimed.bin"))
        f = link.frame()
        check(f is not None and f[0] == T_FINISH and parse_finish(f[1]) == (34, 252), "claimed during upload: 252")
        check(host.wait(lambda l: l.startswith("progress ") and l.split()[2] == "252") is not None,
              "the claimed upload is reported with status 252")
        link.close()
        time.sleep(0.2)
        host.command("release " + os.path.join(collection, "42", "Seat_1_4", "claimed.bin"))

        # A response frame from a client is dropped; the link keeps serving.
        publish(published, "Announcement", "note", b"hello seats")
        link = Link(port)
        link.send(frame(T_RESPONSE, struct.pack(">IQH", 1, 5, 0) + b"\0" * 48))
        link.send(request(T_DOWNLOAD, 35, "Announcement", "note"))
        f = link.frame()
        check(f is not None and f[0] == T_RESPONSE and parse_response(f[1])[1] == 11,
              "type 3 from a client is discarded; the next request is served")
        f = link.frame()
        check(f is not None and f[0] == T_LAST and f[1][4:] == b"hello seats", "eleven bytes as one type-8 chunk")
        link.close()

        # Files without a complete sidecar are not served.
        with open(os.path.join(published, "Team", "nosidecar.bin"), "wb") as fh:
            fh.write(b"abc")
        with open(os.path.join(published, "Team", "partial.bin"), "wb") as fh:
            fh.write(b"abc")
        write_sidecar(sidecar_path(published, "Team", "partial.bin"), b"\0" * 16, b"\0" * 32, 3, 1)
        for name in ("nosidecar.bin", "partial.bin"):
            code, first, _ = download(port, "Team", name, os.path.join(client, name),
                                      os.path.join(client, "FileMeta", name))
            check(code == 253 and first is None, "download of %s: 253" % name)

        # Six parallel uploads while unrestricted: five answered, the sixth waits for a free place.
        datas = [os.urandom(3000 + i) for i in range(6)]
        links = []
        for i in range(6):
            links.append(open_upload(port, 100 + i, "42", "par%d.bin" % i, datas[i], 1, i + 1))
            time.sleep(0.05)
        answered = []
        for i, l in enumerate(links[:5]):
            f = l.frame(timeout=10)
            answered.append(f is not None and f[0] == T_RESPONSE)
        sixth = links[5].frame(timeout=1.5)
        check(all(answered) and sixth is None, "six parallel uploads: five admitted, the sixth waits")
        send_data(links[0], 100, datas[0])
        f = links[0].frame()
        check(f is not None and parse_finish(f[1]) == (100, 1), "first of them completes")
        sixth = links[5].frame(timeout=10)
        check(sixth is not None and sixth[0] == T_RESPONSE, "the sixth is admitted once one ends")
        for i in range(1, 6):
            send_data(links[i], 100 + i, datas[i])
            f = links[i].frame()
            check(f is not None and parse_finish(f[1]) == (100 + i, 1), "parallel upload %d completes" % i)
        for l in links:
            l.close()
        for i in range(6):
            with open(os.path.join(collection, "42", "Seat_1_%d" % (i + 1), "par%d.bin" % i), "rb") as f:
                check(f.read() == datas[i], "parallel upload %d stored intact" % i)

        # Pause and resume while an activity restricts the seats.
        host.command("register 2 1")
        host.command("configure 42")
        host.command("restrict 0")
        data = os.urandom(CHUNK * 40 + 17)
        link = open_upload(port, 300, "42", "paused.bin", data, 2, 1)
        f = link.frame()
        check(f is not None and f[0] == T_RESPONSE, "restricted host admits the one seat whose cell is 1")
        link.send(frame(T_CHUNK, struct.pack(">I", 1) + data[:CHUNK]))
        host.command("mark 2 1 1")
        f = link.frame()
        check(f is not None and f[0] == T_PAUSE and struct.unpack(">I", f[1])[0] == 300, "pause (type 4) arrives")
        check(host.wait(lambda l: l.startswith("progress ") and l.split()[2] == "4") is not None,
              "the pause is reported with status 4")
        host.command("mark 2 1 0")
        f = link.frame()
        check(f is not None and f[0] == T_RESUME, "resume (type 5) arrives once the seat may upload again")
        send_data(link, 300, data, CHUNK)
        f = link.frame()
        check(f is not None and parse_finish(f[1]) == (300, 1), "paused upload completes after the resume")
        link.close()
        with open(os.path.join(collection, "42", "Seat_2_1", "paused.bin"), "rb") as f:
            check(f.read() == data, "paused upload stored intact")
        host.command("restore")

        # Uploads are bounded: a seat's quota per session, the size a request declared, only
        # linked seats' addresses, and a slot that stays slower than the floor gives way.
        host.command("quota 20000 0")
        host.command("configure 42")
        check(upload(port, 600, "42", "q1.bin", os.urandom(15000), 1, 5)[2] == 1, "upload within the seat's quota")
        check(upload(port, 601, "42", "q2.bin", os.urandom(10000), 1, 5)[2] == 253,
              "upload beyond the seat's quota: 253")
        check(not os.path.exists(os.path.join(collection, "42", "Seat_1_5", "q2.bin")), "nothing of it is stored")
        check(upload(port, 602, "42", "q3.bin", os.urandom(10000), 1, 6)[2] == 1, "another seat has a quota of its own")
        host.command("configure 42")
        check(upload(port, 603, "42", "q2.bin", os.urandom(10000), 1, 5)[2] == 1, "a new session starts the quota afresh")
        host.command("quota 1073741824 0")

        data = os.urandom(CHUNK * 3)
        md5, sha = digests(data[:100])
        link = Link(port)
        link.send(request(T_UPLOAD, 610, "42", "liar.bin", 1, 6, 0, 100, md5, sha))
        f = link.frame()
        answered = f is not None and f[0] == T_RESPONSE
        try:
            send_data(link, 610, data)
        except OSError:
            pass
        f = link.frame(timeout=10)
        link.close()
        check(answered and f is not None and f[0] == T_FINISH and parse_finish(f[1])[1] == 253,
              "chunks past the declared size: 253")
        liar = os.path.join(collection, "42", "Seat_1_6", "liar.bin")
        check(os.path.getsize(liar) <= 100, "nothing written past the declared size")

        link = Link(port, source="127.0.0.2")
        md5, sha = digests(b"x" * 100)
        link.send(request(T_UPLOAD, 620, "Screen", "elsewhere.bin", 0, 0, 0, 100, md5, sha))
        f = link.frame()
        link.close()
        check(f is not None and f[0] == T_FINISH and parse_finish(f[1])[1] == 253,
              "upload into the published folder from an address no seat links from: 253")

        trickling = []
        for c in range(1, 6):
            payload = os.urandom(CHUNK * 100)
            link = open_upload(port, 700 + c, "42", "slow%d.bin" % c, payload, 1, c)
            f = link.frame()
            if f is not None and f[0] == T_RESPONSE:
                link.send(frame(T_CHUNK, struct.pack(">I", 1) + payload[:CHUNK]))
            trickling.append(link)
        waiting = open_upload(port, 706, "42", "next.bin", os.urandom(CHUNK), 1, 6)
        host.command("advance %d" % 10001)
        f = waiting.frame()
        check(f is not None and f[0] == T_RESPONSE, "a slot slower than the floor gives way to a waiting upload")
        paused = [l.frame(timeout=10) for l in trickling]
        check(any(p is not None and p[0] == T_PAUSE for p in paused), "the slow upload is paused")
        for l in trickling + [waiting]:
            l.close()

        # A claimed file stops its running download with 252 and refuses new ones with 253.
        link = Link(port)
        link.send(request(T_DOWNLOAD, 400, "Team", "big.bin"))
        f = link.frame()
        lines = host.command("claim " + os.path.join(published, "Team", "big.bin"))
        check(any(l.startswith("claim 1") for l in lines), "a file in transfer is claimed")
        code = None
        while True:
            f = link.frame()
            if f is None or f[0] == T_FINISH:
                code = parse_finish(f[1])[1] if f else None
                break
        check(code == 252, "running download of a claimed file ends with 252")
        link.close()
        code, _, _ = download(port, "Team", "big.bin", os.path.join(client, "claimed.bin"),
                              os.path.join(client, "FileMeta", "claimed.bin"))
        check(code == 253, "new download of a claimed file: 253")
        host.command("release " + os.path.join(published, "Team", "big.bin"))

        # Every traversal attempt is refused, and nothing is written outside the host's folders.
        before = snapshot(root, {published, collection, client})
        bad_names = ["../secret.txt", "..", ".", "a/b", "a\\b", "C:x", "FileMeta", "x\x00y", "x\ny",
                     "/etc/passwd", "n" * 300]
        bad_folders = ["..", "../outside", "../../outside", "/tmp", "Team/..", "a\\..\\..", "C:", "FileMeta",
                       "Team/../..", "\x01"]
        attempts = []
        for n in bad_names:
            attempts.append(("", n, 0, 0))
            attempts.append(("Team", n, 0, 0))
            attempts.append(("42", n, 1, 1))
        for fo in bad_folders:
            attempts.append((fo, "secret.txt", 0, 0))
            attempts.append((fo, "secret.txt", 1, 1))
        attempts += [("42", "x", 1, 0), ("42", "x", 0, 1), ("42", "x", 11, 1),
                     ("42", "x", 1, 11), ("../../outside", "secret.txt", 1, 1)]
        refused = 0
        for kind in (T_DOWNLOAD, T_UPLOAD):
            # Published folders other than the seats' own are served to nobody.
            tried = attempts + [("Other", "big.bin", 0, 0)] if kind == T_DOWNLOAD else attempts
            for i, (fo, n, r, c) in enumerate(tried):
                link = Link(port)
                payload = b"evil" * 10
                md5, sha = digests(payload)
                link.send(request(kind, 500 + i, fo, n, r, c, 0, len(payload) if kind == T_UPLOAD else 0,
                                  md5 if kind == T_UPLOAD else b"\0" * 16, sha if kind == T_UPLOAD else b"\0" * 32))
                f = link.frame(timeout=10)
                if f is not None and f[0] == T_FINISH and parse_finish(f[1])[1] in (3, 253):
                    refused += 1
                else:
                    print("  not refused:", kind, repr(fo), repr(n), r, c, f and f[0])
                    if f is not None and f[0] == T_RESPONSE and kind == T_UPLOAD:
                        send_data(link, 500 + i, payload)
                link.close()
        check(refused == 2 * len(attempts) + 1, "all %d traversal attempts refused" % (2 * len(attempts) + 1))
        time.sleep(0.2)
        after = snapshot(root, {published, collection, client})
        check(before == after, "nothing written outside the host's folders")
        strays = [p for p in snapshot(published, set()) if "evil" in p or p.endswith("secret.txt")]
        check(not strays, "nothing of the attempts inside the published folder either")
    finally:
        rc = host.stop()
        check(rc == 0, "host exits cleanly (%s)" % rc)
        shutil.rmtree(root, ignore_errors=True)

    if failures:
        print("%d failed" % len(failures))
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
