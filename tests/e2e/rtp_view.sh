#!/bin/bash
# The sender driver streams a lavfi test pattern and a sine to a multicast group inside a
# loopback-only namespace; a viewer receives it through the program's receive path, decodes it with
# the stream player and then with the share presenter, and shows every picture through the YUV
# renderer, keeping each one, unchanged, until the next was shown.
#   usage: tests/e2e/rtp_view.sh PATH/TO/rtp_stream_sender PATH/TO/rtp_stream_viewer [FRAMES]
set -euo pipefail
sender=$(readlink -f "$1")
viewer=$(readlink -f "$2")
frames=${3:-60}
here=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${KESTRANEL_NETNS:-}" != 1 ]; then
    exec "$here/scripts/netns.sh" "$0" "$@"
fi
work=$(mktemp -d)
viewer_pid=
cleanup() {
    [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

group=239.77.31.9
port=26789
ssrc=0x4b455354
status=0
for mode in player presenter; do
    "$viewer" "$mode" "$group" "$port" "$ssrc" 3000 60000 > "$work/$mode.out" 2> "$work/$mode.err" &
    viewer_pid=$!
    for _ in $(seq 200); do grep -q '^ready$' "$work/$mode.out" 2>/dev/null && break; sleep 0.05; done
    grep -q '^ready$' "$work/$mode.out" || { echo "FAIL $mode viewer did not start"; cat "$work/$mode.err"; exit 1; }
    "$sender" "$group" "$port" "$frames" 640 480 > "$work/$mode.sent.json" 2> "$work/$mode.sender.err" || {
        echo "FAIL sender"; tail -20 "$work/$mode.sender.err"; exit 1; }
    wait "$viewer_pid" || { echo "FAIL $mode viewer"; tail -40 "$work/$mode.err"; status=1; }
    viewer_pid=
    echo "$mode sent:  $(cat "$work/$mode.sent.json")"
    echo "$mode shown: $(grep '^{' "$work/$mode.out" || true)"
    python3 - "$mode" "$work/$mode.sent.json" "$work/$mode.out" <<'PY' || status=1
import json, sys
mode = sys.argv[1]
sent = json.load(open(sys.argv[2]))
lines = [l for l in open(sys.argv[3]) if l.startswith("{")]
got = json.loads(lines[-1]) if lines else {}
checks = [
    ("every frame sent", sent["framesSent"] == sent["frames"]),
    # The presenter shows every picture it decodes; the player shows pictures on their time and
    # drops those that are already late when the machine falls behind, so it must show some.
    ("every picture decoded and shown" if mode == "presenter" else "pictures shown on time",
     got.get("shown") == sent["framesSent"] if mode == "presenter" else 0 < got.get("shown", 0) <= sent["framesSent"]),
    ("each one reached the video surface", got.get("surfaceFrames") == got.get("shown")),
    ("one size, one surface start", got.get("surfaceStarts") == 1),
    ("640 x 480", got.get("width") == 640 and got.get("height") == 480),
    ("the test pattern, not a fill", got.get("colours", 0) > 8),
    ("each picture unchanged until the next was shown", got.get("changedWhileHeld") == 0),
]
for name, ok in checks:
    print(("ok   " if ok else "FAIL ") + mode + ": " + name)
sys.exit(0 if all(ok for _, ok in checks) else 1)
PY
done
exit $status
