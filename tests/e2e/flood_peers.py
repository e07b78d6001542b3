#!/usr/bin/env python3
"""A hostile host on the class's LAN that knows the public link key: it holds as many idle
connections as it can against the services it is given, from many source addresses, and opens a
new one whenever a service closes one (standard library only).

    flood_peers.py --sources A,B,... --per-source N --seconds S TARGET...

Each TARGET is KIND:ADDRESS:PORT. KIND "idle" sends nothing but keep-alives (the file host, the
control link); KIND "verify" first proves the link key with a verify frame of the compensation
link, as a captured or forged one would, and then only keeps the link alive. Every 5 s and at the
end it prints
    flood <target> open <n> opened <n> closed <n> refused <n>
"""
import argparse
import errno
import hashlib
import hmac
import os
import resource
import selectors
import socket
import struct
import time

# The link key this build uses when the settings name none.
LINK_KEY = b"Kestranel-link/7Qm2Zp4Rt8Wv1Xy5Bc9Df3Gh6Jk0Ln2Mp4Qr8St1Uv5Wx9Yz3Ab7Cd-2026!"
KEEP_ALIVE = b"\x00\x00"
KEEP_ALIVE_EVERY = 5.0
# New connections per second, in all: enough to refill a service at once, not a CPU burner.
OPEN_RATE = 100


def verify_frame():
    challenge = os.urandom(16)
    tag = hmac.new(LINK_KEY, challenge, hashlib.sha256).digest()
    body = b"\x01" + challenge + tag
    return struct.pack(">BB", (1 << 3) | (len(body) >> 8), len(body) & 0xFF) + body


class Target:
    def __init__(self, spec):
        self.kind, self.address, port = spec.split(":")
        self.port = int(port)
        self.opened = self.closed = self.refused = 0
        self.open = 0

    def name(self):
        return "%s:%s:%d" % (self.kind, self.address, self.port)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sources", required=True)
    parser.add_argument("--per-source", type=int, default=4)
    parser.add_argument("--seconds", type=float, required=True)
    parser.add_argument("targets", nargs="+")
    args = parser.parse_args()
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    sources = [s for s in args.sources.split(",") if s]
    targets = [Target(t) for t in args.targets]
    selector = selectors.DefaultSelector()
    # One slot per target, source and index; a slot whose connection ended is opened again.
    slots = [(t, s) for t in targets for s in sources for _ in range(args.per_source)]
    live = {}  # socket -> (slot index, connected)
    waiting = list(range(len(slots)))
    end = time.monotonic() + args.seconds
    next_report = time.monotonic() + 5
    next_keep = time.monotonic() + KEEP_ALIVE_EVERY
    budget = 0.0
    last = time.monotonic()

    def drop(sock, index, refused=False):
        target = slots[index][0]
        if live[sock][1]:
            target.open -= 1
            target.closed += 1
        elif refused:
            target.refused += 1
        selector.unregister(sock)
        del live[sock]
        sock.close()
        waiting.append(index)

    def report():
        for t in targets:
            print("flood %s open %d opened %d closed %d refused %d"
                  % (t.name(), t.open, t.opened, t.closed, t.refused), flush=True)

    while time.monotonic() < end:
        now = time.monotonic()
        budget = min(OPEN_RATE, budget + (now - last) * OPEN_RATE)
        last = now
        while waiting and budget >= 1:
            budget -= 1
            index = waiting.pop(0)
            target, source = slots[index]
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sock.setblocking(False)
            try:
                sock.bind((source, 0))
                sock.connect_ex((target.address, target.port))
            except OSError:
                sock.close()
                waiting.append(index)
                continue
            live[sock] = (index, False)
            selector.register(sock, selectors.EVENT_WRITE | selectors.EVENT_READ)
        for key, _ in selector.select(timeout=0.05):
            sock = key.fileobj
            index, connected = live[sock]
            target = slots[index][0]
            if not connected:
                err = sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR)
                if err not in (0, errno.EISCONN):
                    drop(sock, index, refused=True)
                    continue
                live[sock] = (index, True)
                target.open += 1
                target.opened += 1
                selector.modify(sock, selectors.EVENT_READ)
                try:
                    sock.send(verify_frame() if target.kind == "verify" else KEEP_ALIVE)
                except OSError:
                    drop(sock, index)
                continue
            try:
                data = sock.recv(65536)
            except BlockingIOError:
                continue
            except OSError:
                data = b""
            # What a service answers is read and thrown away; its close frees the slot.
            if not data:
                drop(sock, index)
        if now >= next_keep:
            next_keep = now + KEEP_ALIVE_EVERY
            for sock, (index, connected) in list(live.items()):
                if connected:
                    try:
                        sock.send(KEEP_ALIVE)
                    except OSError:
                        drop(sock, index)
        if now >= next_report:
            next_report = now + 5
            report()
    report()
    for sock in list(live):
        sock.close()


if __name__ == "__main__":
    main()
