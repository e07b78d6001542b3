#!/bin/bash
# One sender streams a lavfi test pattern and a sine to a multicast group inside a loopback-only
# namespace; an independent capture reassembles the H.264, and ffprobe counts the frames.
#   usage: tests/e2e/rtp_stream.sh PATH/TO/rtp_stream_sender [FRAMES [WIDTH HEIGHT]]
set -euo pipefail
sender=$(readlink -f "$1")
frames=${2:-50}
width=${3:-640}
height=${4:-480}
here=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${KESTRANEL_NETNS:-}" != 1 ]; then
    exec "$here/scripts/netns.sh" "$0" "$@"
fi
work=$(mktemp -d)
capture_pid=
cleanup() {
    [ -n "$capture_pid" ] && kill "$capture_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

group=239.77.31.5
port=26789
python3 "$here/tests/e2e/rtp_capture.py" "$group" "$port" "$work/out.h264" "$work/summary.json" "$work/ready" &
capture_pid=$!
for _ in $(seq 100); do [ -f "$work/ready" ] && break; sleep 0.05; done
[ -f "$work/ready" ] || { echo "FAIL capture did not start"; exit 1; }

"$sender" "$group" "$port" "$frames" "$width" "$height" > "$work/sent.json" 2> "$work/sender.err" || {
    echo "FAIL sender"; grep -v "^QDEBUG\|^RtpDistributer\|^encode\|^lastKey\|^rtp " "$work/sender.err" | head -60; cat "$work/sent.json"; exit 1; }
wait "$capture_pid"
capture_pid=
counted=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$work/out.h264" | tr -d '[:space:],')

echo "sent:     $(cat "$work/sent.json")"
echo "captured: $(cat "$work/summary.json")"
echo "ffprobe:  $counted frames"
python3 - "$work/sent.json" "$work/summary.json" "$counted" "$frames" <<'PY'
import json, sys
sent = json.load(open(sys.argv[1]))
got = json.load(open(sys.argv[2]))
counted, frames = int(sys.argv[3]), int(sys.argv[4])
checks = [
    ("frames fed", sent["frames"] == frames),
    ("every frame sent", sent["framesSent"] == frames and sent["encoded"] == frames),
    ("ffprobe counts exactly the frames sent", counted == frames),
    ("every frame captured whole", got["completeFrames"] == frames and got["frames"] == frames),
    ("frame counters 0..n-1", got["frameCountersContiguous"]),
    ("payload types 96, 97, 98", got["payloadTypes"] == [96, 97, 98]),
    ("m = ceil(0.2 k), at most 255, all parity on the wire", got["parityOk"]),
    ("every audio packet on the wire at once",
     got["audioSequenceGaps"] == [1] and got["audioOnWire"] == sent["audioPackets"]
     and sent["audioSent"] == got["audioOnWire"]),
    ("enough sound", sent["audioPackets"] >= frames * 40 // 20 - 5),
    ("no format errors", not got["errors"]),
]
failed = [name for name, ok in checks if not ok]
for name, ok in checks:
    print(("ok   " if ok else "FAIL ") + name)
sys.exit(1 if failed else 0)
PY
