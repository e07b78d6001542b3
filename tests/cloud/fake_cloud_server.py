#!/usr/bin/python3
"""A stand-in for the cloud account service, on loopback only, for the tests.

It checks every request the way the real service must: the multipart parts in key order, the
HMAC-SHA256 signature over the clear values, and the decryption of the encrypted fields (the
shared secret for the info query, the 8-digit HOTP of the secret at the server's 30-second step
for the account requests). A request that fails a check is answered with code 4000 and its
errors are logged. Replies are {"code":0,"data":...} with the data encrypted as the client expects.

Control, for the test driving it:
  POST /_script {"path": "...", "replies": [{...}, ...]}  queue replies for a path; an item has
       "code", optionally "noData", "badData", "latestVersion", or is {"raw": text} or {"hang": true}
  GET  /_log    every request seen: path, clear fields, errors, the code answered
  POST /_reset  empties the queues, the log and the issued tokens

usage: fake_cloud_server.py SECRET SIGN_KEY TIME_OFFSET_MS   (prints "PORT <n>")
"""
import base64
import hashlib
import hmac
import json
import struct
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SECRET, SIGN_KEY, OFFSET_MS = sys.argv[1], sys.argv[2], int(sys.argv[3])
APP = {"appName": "Vorelind_Kestranel", "appPlatform": "windows", "appVersion": "1.6.2.0"}
RECORDS = {
    "api/app/auth/login": ["loginName", "password", "token_", "deviceHash"],
    "api/app/auth/loginByToken": ["loginName", "token", "deviceHash"],
    "api/app/auth/logout": ["loginName", "token", "deviceHash"],
    "api/app/info/query": ["deviceHash", "loc"],
}
ACCOUNT_NUMBER = "1007"
lock = threading.Lock()
scripts = {}
log = []
issued = set()
stopping = threading.Event()


def hotp(key, counter, digits=8):
    digest = hmac.new(key.encode(), struct.pack(">q", counter), hashlib.sha1).digest()
    offset = digest[-1] & 0x0F
    value = struct.unpack(">I", digest[offset:offset + 4])[0] & 0x7FFFFFFF
    return str(value % 10 ** digits).zfill(digits)


assert hotp("12345678901234567890", 0) == "84755224"  # RFC 4226


def aes(key, data, decrypt):
    k = key.encode()[:16].ljust(16, b"\0")
    run = subprocess.run(["openssl", "enc", "-aes-128-ecb", "-d" if decrypt else "-e", "-K", k.hex()],
                         input=data, capture_output=True)
    return run.stdout if run.returncode == 0 else None


def decrypt_text(key, text):
    try:
        raw = base64.b64decode(text, validate=True)
    except ValueError:
        return None
    plain = aes(key, raw, True)
    return None if plain is None else plain.decode("utf-8", "replace")


def encrypt_text(key, text):
    return base64.b64encode(aes(key, text.encode(), False)).decode()


def server_ms():
    return int(time.time() * 1000) + OFFSET_MS


def parse_multipart(content_type, body):
    boundary = content_type.split("boundary=", 1)[1].strip().strip('"').encode()
    parts = []
    for chunk in body.split(b"--" + boundary)[1:]:
        if chunk.startswith(b"--"):
            break
        head, _, value = chunk.strip(b"\r\n").partition(b"\r\n\r\n")
        name = head.decode().split('name="', 1)[1].split('"', 1)[0]
        parts.append((name, value))
    return parts


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, body, status=200):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path == "/_log":
            with lock:
                self.reply(json.dumps(log))
        else:
            self.reply("{}", 404)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        path = self.path.lstrip("/")
        if path == "_reset":
            with lock:
                scripts.clear()
                log.clear()
                issued.clear()
            return self.reply("{}")
        if path == "_script":
            order = json.loads(body)
            with lock:
                scripts.setdefault(order["path"], []).extend(order["replies"])
            return self.reply("{}")
        if path not in RECORDS:
            return self.reply("{}", 404)
        self.handle_api(path, body)

    def handle_api(self, path, body):
        entry = {"path": path, "errors": [], "fields": {}}
        errors = entry["errors"]
        parts = parse_multipart(self.headers.get("Content-Type", ""), body)
        names = [n for n, _ in parts]
        secret_fields = RECORDS[path]
        expected = sorted(list(APP) + secret_fields + ["signature"])
        if names != expected:
            errors.append("part order %s" % names)
        form = {n: v.decode() for n, v in parts}
        for name, value in APP.items():
            if form.get(name) != value:
                errors.append("%s is %r" % (name, form.get(name)))

        clear, key = self.decrypt_fields(path, form, secret_fields, errors)
        entry["fields"] = clear
        message = "".join(form.get(n, "") for n in APP) + "".join(clear.get(n, "") for n in secret_fields)
        signature = base64.b64encode(hmac.new(SIGN_KEY.encode(), message.encode(), hashlib.sha256).digest()).decode()
        if form.get("signature") != signature:
            errors.append("signature")
        device = clear.get("deviceHash", "")
        try:
            fingerprint = len(device) == 44 and len(base64.b64decode(device, validate=True)) == 32
        except ValueError:
            fingerprint = False
        if not fingerprint:
            errors.append("deviceHash %r" % device)

        with lock:
            queued = scripts.get(path, [])
            script = queued.pop(0) if queued else {}
        if errors:
            script = {"code": 4000, "noData": True}
        entry["answer"] = script
        with lock:
            log.append(entry)
        if script.get("hang"):
            stopping.wait(60)
            return
        if "raw" in script:
            return self.reply(script["raw"])
        self.reply(json.dumps(self.answer(path, clear, key, script)))

    def decrypt_fields(self, path, form, secret_fields, errors):
        if path == "api/app/info/query":
            keys = [SECRET]
        else:
            step = server_ms() // 1000 // 30
            keys = [hotp(SECRET, step), hotp(SECRET, step - 1)]
        for key in keys:
            clear = {}
            for name in secret_fields:
                value = decrypt_text(key, form.get(name, ""))
                if value is None:
                    break
                clear[name] = value
            else:
                return clear, key
        errors.append("fields do not decrypt")
        return {}, keys[0]

    def answer(self, path, clear, key, script):
        code = script.get("code", 0)
        if path == "api/app/auth/loginByToken" and "code" not in script and clear.get("token") not in issued:
            code = -1
        if path == "api/app/auth/logout" and "code" not in script:
            with lock:
                code = 0 if clear.get("token") in issued else -1
                issued.discard(clear.get("token"))
        out = {"code": code}
        if script.get("noData") or path == "api/app/auth/logout" or code not in (0, -3):
            return out
        if path == "api/app/info/query":
            record = {"timeStr": str(server_ms()), "latestVersion": script.get("latestVersion", "1.6.2.0"),
                      "downloadUrl": "https://downloads.example.test/kestranel.exe"}
            key = hotp(SECRET, int(clear.get("loc", "0")) // 30)
        else:
            if code != 0:
                return out
            record = {"number": ACCOUNT_NUMBER, "account": clear.get("loginName", ""),
                      "email": "alice@example.test", "nickName": "Alice", "loginTimeStr": str(server_ms()),
                      "createTimeStr": "1600000000000"}
            if path == "api/app/auth/login" and clear.get("token_"):
                with lock:
                    issued.add(clear["token_"] + ACCOUNT_NUMBER)
        data = encrypt_text("wrong-key" if script.get("badData") else key, json.dumps(record))
        out["data"] = data
        return out


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
try:
    server.serve_forever()
finally:
    stopping.set()
