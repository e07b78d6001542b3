#!/bin/bash
# One sender (h1) streams a lavfi test pattern and a sine to a multicast group and serves
# retransmissions; three receivers (h2..h4) take it through the program's receive path, h4 losing
# 10 % of its incoming datagrams on the stream's port (nftables). Every receiver hands out every
# frame in order and whole; the lossy one repairs by parity and by asking the sender. The
# receivers print their receive reports. Once the stream has been quiet 3.5 s (the stores let go of
# a packet's slot 3 s after it came), h5 sends its last picture and sound packets again, unchanged,
# from the sender's address and port: the receivers drop them and count them as late.
#   usage: tests/e2e/rtp_receive.sh PATH/TO/rtp_stream_sender PATH/TO/rtp_stream_receiver [FRAMES]
set -euo pipefail
sender=$(readlink -f "$1")
receiver=$(readlink -f "$2")
frames=${3:-150}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

source "$(dirname "$0")/e2e_common.sh"

run_lan() {
    local group=239.61.4.9 port=26789 nack=27123 ssrc=0x4b455354 i
    in_host 4 nft -f - <<'NFT'
table inet loss {
    chain in {
        type filter hook input priority 0;
        udp dport 26789 numgen random mod 100 < 10 counter drop
    }
}
NFT
    for i in 2 3 4; do
        mkdir -p "$work/home$i"
        in_host "$i" env RECEIVER_DEBUG=${RECEIVER_DEBUG:-} HOME="$work/home$i" "$receiver" "$group" "$port" "$ssrc" "$HOST_SUBNET.1" "$nack" 5000 \
            > "$work/receiver$i.out" 2> "$work/receiver$i.err" &
    done
    for i in 2 3 4; do
        wait_for "$work/receiver$i.out" "^ready$" 20 || return 1
    done
    in_host 5 python3 "$here/address_forger.py" --group "$group" --port "$port" \
        --source "$HOST_SUBNET.1" --attack replay --sound --quiet 3.5 --seconds 120 > "$work/forger.out" 2>&1 &
    # The sender serves retransmissions at once and sends its first (key) frame only once every
    # receiver has linked to it.
    mkdir -p "$work/home1"
    in_host 1 env HOME="$work/home1" "$sender" --nack "$nack" --linger 4000 --go "$work/go" --lead 200 \
        "$group" "$port" "$frames" 640 480 > "$work/sent.json" 2> "$work/sender.err" &
    local sender_pid=$!
    for i in 2 3 4; do
        wait_for "$work/receiver$i.out" "^linked$" 20 || break
    done
    touch "$work/go"
    wait "$sender_pid" || { echo "FAIL sender"; tail -20 "$work/sender.err"; }
    in_host 4 nft list table inet loss > "$work/nft.txt" 2>&1 || true
    wait
}
export -f run_lan wait_for
export sender receiver frames work here

"$(cd "$(dirname "$0")/../.." && pwd)/scripts/lan.sh" -n 5 -- bash -c run_lan || true

for i in 2 3 4; do
    echo "--- receiver h$i"
    grep -E "^report|^\{" "$work/receiver$i.out" || true
done
echo "--- sent: $(cat "$work/sent.json" 2>/dev/null)"
echo "--- h5: $(grep "^forge replay frame" "$work/forger.out" 2>/dev/null || tail -3 "$work/forger.out" 2>/dev/null)"
echo "--- h4 loss rule: $(grep -o 'counter packets [0-9]*' "$work/nft.txt" 2>/dev/null || echo none)"

python3 - "$work" "$frames" <<'PY'
import json, re, sys, os
work, frames = sys.argv[1], int(sys.argv[2])
def last_json(path):
    try:
        lines = [l for l in open(path) if l.startswith("{")]
        return json.loads(lines[-1]) if lines else None
    except OSError:
        return None
sent = last_json(os.path.join(work, "sent.json"))
got = {i: last_json(os.path.join(work, f"receiver{i}.out")) for i in (2, 3, 4)}
reports = {i: [l for l in open(os.path.join(work, f"receiver{i}.out")) if l.startswith("report ")] for i in (2, 3, 4)}
nft = open(os.path.join(work, "nft.txt")).read() if os.path.exists(os.path.join(work, "nft.txt")) else ""
dropped = int((re.search(r"counter packets (\d+)", nft) or [0, 0])[1])
checks = [("the sender sent every frame", sent is not None and sent["framesSent"] == frames and not sent["netError"])]
for i in (2, 3, 4):
    g = got[i]
    checks += [
        (f"h{i} handed out every frame", g is not None and g["frames"] == frames),
        (f"h{i} frames in order from 0", g is not None and g["contiguous"] and g["first"] == 0 and g["last"] == frames - 1),
        (f"h{i} no broken or missing frame", g is not None and g["broken"] == 0 and g["null"] == 0),
        (f"h{i} linked to the sender's retransmission server", g is not None and g["links"] >= 1),
        (f"h{i} printed receive reports", len(reports[i]) >= 2),
        (f"h{i} handed out sound", g is not None and g["sound"] > 0),
    ]
for i in (2, 3):
    g = got[i]
    checks.append((f"h{i} dropped the picture and sound packets sent again after the stream went quiet",
                   g is not None and g.get("videoLate", 0) >= 1 and g.get("soundLate", 0) >= 1))
same = len({g["frames"] for g in got.values() if g}) == 1 and all(got.values())
checks += [
    ("every receiver handed out the same frame count", same),
    ("h4 lost datagrams", dropped > 0),
    ("h4 rebuilt frames from parity", got[4] is not None and got[4]["rebuilt"] > 0),
    ("h4 asked for lost packets and got them", got[4] is not None and got[4]["nackRequests"] > 0 and got[4]["repairedBytes"] > 0),
    ("h4 reported less than it expected",
     any(int(l.split()[3]) > int(l.split()[5]) for l in reports[4])),
]
failed = [name for name, ok in checks if not ok]
for name, ok in checks:
    print(("ok   " if ok else "FAIL ") + name)
sys.exit(1 if failed else 0)
PY
