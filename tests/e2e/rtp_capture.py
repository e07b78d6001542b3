#!/usr/bin/env python3
"""Captures the datagrams of one RTP stream on a multicast group, on its own: it knows the wire
format, not the program's code. Writes the reassembled H.264 (Annex-B) and a JSON summary.
  usage: rtp_capture.py GROUP PORT OUT.h264 SUMMARY.json READY_FILE
It stops 1.5 s after the last datagram (or after 30 s without any)."""
import json
import socket
import struct
import sys

group, port, out_path, summary_path, ready_path = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]

sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
sock.bind((group, port))
sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                socket.inet_aton(group) + socket.inet_aton("127.0.0.1"))
open(ready_path, "w").write("ready\n")

datagrams = []
sock.settimeout(30.0)
while True:
    try:
        data, _ = sock.recvfrom(65536)
    except socket.timeout:
        break
    datagrams.append(data)
    sock.settimeout(1.5)

errors = []
payload_types = set()
frames = {}   # frame counter -> {"k", "m", "key", "data": {n: payload}, "parity": count}
audio_seqs = []
for d in datagrams:
    if len(d) < 12 or d[0] != 0x90:
        errors.append("not an RTP packet of the stream")
        continue
    pt = d[1] & 0x7F
    seq, ts, ssrc = struct.unpack(">HII", d[2:12])
    payload_types.add(pt)
    if d[12:16] != b"\xbe\xde\x00\x01":
        errors.append("extension prefix")
    if pt in (96, 97):
        if d[16] != 0x0F or len(d) < 32:
            errors.append("video extension")
            continue
        frame, key_counter, k = struct.unpack(">HHH", d[21:27])
        m = d[27]
        number, length = struct.unpack(">HH", d[28:32])
        f = frames.setdefault(frame, {"k": k, "m": m, "key": key_counter, "data": {}, "parity": 0,
                                      "marker": False})
        if (f["k"], f["m"], f["key"]) != (k, m, key_counter):
            errors.append("frame %d fields disagree" % frame)
        if pt == 96:
            if not 1 <= number <= k or len(d) != 32 + length:
                errors.append("data packet %d of frame %d: length %d for %d" % (number, frame, len(d), length))
            f["data"][number] = d[32:32 + length]
            f["marker"] |= bool(d[1] & 0x80)
        else:
            if not k < number <= k + m or len(d) != 32 + 1022:
                errors.append("parity packet %d of frame %d is %d bytes" % (number, frame, len(d)))
            f["parity"] += 1
    elif pt == 98:
        if d[16] != 0x08:
            errors.append("audio extension")
        len1, len2 = struct.unpack(">HH", d[17:21])
        if len(d) != 25 + len1 + len2:
            errors.append("audio lengths")
        audio_seqs.append(seq)
    else:
        errors.append("payload type %d" % pt)


def nal_units(payload):
    kind = payload[0] & 0x1F
    if 1 <= kind <= 23:
        yield payload
    elif kind == 24:
        at = 1
        while at + 2 <= len(payload):
            (size,) = struct.unpack(">H", payload[at:at + 2])
            yield payload[at + 2:at + 2 + size]
            at += 2 + size
    else:
        raise ValueError("unexpected packet type %d" % kind)


stream = bytearray()
complete = 0
key_frames = 0
parity_ok = True
for number in sorted(frames):
    f = frames[number]
    expected_m = min(-(-f["k"] * 2 // 10), 255)
    if f["m"] != expected_m or f["parity"] != f["m"]:
        parity_ok = False
        errors.append("frame %d: k %d m %d parity seen %d" % (number, f["k"], f["m"], f["parity"]))
    if len(f["data"]) != f["k"]:
        errors.append("frame %d: %d of %d data packets" % (number, len(f["data"]), f["k"]))
        continue
    complete += 1
    key_frames += f["marker"]
    fragment = None
    for n in range(1, f["k"] + 1):
        payload = f["data"][n]
        if payload[0] & 0x1F == 28:
            indicator, header = payload[0], payload[1]
            if header & 0x80:
                fragment = bytearray([(indicator & 0xE0) | (header & 0x1F)])
            if fragment is None:
                errors.append("fragment without start in frame %d" % number)
                break
            fragment += payload[2:]
            if header & 0x40:
                stream += b"\x00\x00\x00\x01" + fragment
                fragment = None
        else:
            for unit in nal_units(payload):
                stream += b"\x00\x00\x00\x01" + unit

with open(out_path, "wb") as out:
    out.write(stream)

gaps = sorted({(b - a) % 65536 for a, b in zip(audio_seqs, audio_seqs[1:])})
counters = sorted(frames)
summary = {
    "datagrams": len(datagrams),
    "payloadTypes": sorted(payload_types),
    "frames": len(frames),
    "completeFrames": complete,
    "keyFrames": key_frames,
    "frameCountersContiguous": counters == list(range(len(counters))),
    "parityOk": parity_ok,
    "maxK": max((f["k"] for f in frames.values()), default=0),
    "audioOnWire": len(audio_seqs),
    "audioSequenceGaps": gaps,
    "errors": errors[:20],
}
with open(summary_path, "w") as s:
    json.dump(summary, s)
