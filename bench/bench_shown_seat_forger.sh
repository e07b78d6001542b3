#!/bin/bash
# A watched seat's screen shown to the class while another PC of the LAN takes up the stream's
# numbers from its own address, on five hosts of a private test LAN: the central (seat_map_node,
# on its own X server) in h1; the watched seat in h2, whose X server shows a painter's counter
# (ShareCounter.h) that steps every PAINT_MS (1500 by default): between two steps the screen is
# still, and its stream sends what a still screen sends, its last picture again about a second
# after the step; two seats in h3 and h4 that present the shared seat and read the counter in
# every picture they show; the forger (stream_forger) in h5. After ten quiet seconds (the baseline)
# the forger sends for SECONDS at each RATE in turn, fifteen seconds apart. Per seat and phase it
# prints the forger's packets (sent), the counter steps painted in the phase (painted), those the
# seat never showed (lost), the forger's pictures it showed (forged), and the longest time without
# a new real picture from the phase's start to fifteen seconds after its end. Root.
#   usage: bench_shown_seat_forger.sh SEAT_MAP_NODE SEAT_CLIENT SHARE_PAINTER STREAM_FORGER [SECONDS [RATE...]]
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
painter=$(readlink -f "$3")
forger=$(readlink -f "$4")
shift 4
attack_seconds=${1:-20}
[ $# -gt 0 ] && shift
rates=${*:-25 250}
paint_ms=${PAINT_MS:-1500}
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/e2e/e2e_common.sh"
work_with_shots ""
total=$((10 + $(wc -w <<< "$rates") * (attack_seconds + 15) + 60))

run_lan() {
    mkdir -p "$work/home1" "$work/runtime"
    chmod 700 "$work/runtime"
    : > "$work/commands"
    in_host 1 env HOME="$work/home1" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
        "$root/scripts/xvfb-display.sh" -s 1600x1000x24 \
        "$central" --address "$HOST_SUBNET.1" --seconds $((total + 120)) --screenshot "$shots/seat_map.png" \
        --commands "$work/commands" --shots "$shots" > "$work/central.out" 2> "$work/central.err" &
    wait_for "$work/central.out" "^session started" 60 || return 1
    mkdir -p "$work/home2" "$work/home3" "$work/home4"
    in_host 2 env HOME="$work/home2" QT_QPA_PLATFORM=offscreen "$root/scripts/xvfb-display.sh" -s 800x600x24 \
        bash -c '"$1" "$5" "$2" > "$3" & exec "$4" --password pw --seconds "$2"' \
        seat "$painter" $((total + 100)) "$work/paint.out" "$seat" "$paint_ms" > "$work/seat2.out" 2> "$work/seat2.err" &
    wait_for "$work/central.out" "^login 1 1 from " 60 || return 1
    local i
    for i in 3 4; do
        in_host "$i" env HOME="$work/home$i" QT_QPA_PLATFORM=offscreen \
            "$seat" --password pw --seconds $((total + 100)) --share-read > "$work/seat$i.out" 2> "$work/seat$i.err" &
        wait_for "$work/central.out" "^login 1 $((i - 1)) from " 60 || return 1
    done
    wait_for "$work/central.out" "^screenshot " 30 || return 1

    act watch 1 1
    wait_for "$work/central.out" "^picture 1 1 " 60 || return 1
    act share 1 1
    wait_for "$work/central.out" "^shared 1 1" 30 || return 1
    wait_for "$work/seat3.out" "^share started 1" 30 || return 1
    wait_for "$work/seat4.out" "^share started 1" 30 || return 1
    wait_for "$work/seat3.err" "screen share multicast ip" 10 || return 1
    local group
    group=$(grep -m1 "screen share multicast ip" "$work/seat3.err" | grep -oE '[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+' | head -1)
    python3 -c 'import time; print("baseline", int(time.monotonic() * 1000))' >> "$work/phases"
    sleep 10
    local rate
    for rate in $rates; do
        # The stream's group port is the seats' media port.
        in_host 5 "$forger" "$group" 26789 "$rate" "$attack_seconds" > "$work/forger$rate.out" 2> "$work/forger$rate.err"
        sleep 15
    done
    act quit
    sleep 2
    kill $(ip netns pids h1) $(ip netns pids h2) $(ip netns pids h3) $(ip netns pids h4) 2>/dev/null || true
    wait 2>/dev/null || true
}
export -f run_lan wait_for act
export central seat painter forger work shots root rates attack_seconds total paint_ms

status=0
"$root/scripts/lan.sh" -n 5 -- bash -c run_lan || status=1
uptime | sed 's/^.*load/load/'

python3 - "$work" $rates <<'PY' || status=1
import os, re, sys
work, rates = sys.argv[1], sys.argv[2:]
def lines(name, pattern):
    path = os.path.join(work, name)
    if not os.path.exists(path):
        return []
    return [m.groups() for m in (re.match(pattern, l) for l in open(path)) if m]
painted = [(int(n), int(t)) for n, t in lines("paint.out", r"^paint (\d+) (\d+)$")]
phases = [("baseline", int(t)) for (t,) in lines("phases", r"^baseline (\d+)$")]
for rate in rates:
    got = lines("forger%s.out" % rate, r"^forging (\d+)$")
    done = lines("forger%s.out" % rate, r"^forged (\d+) frames (\d+) packets (\d+)$")
    if got and done:
        phases.append(("%s/s" % rate, int(got[0][0]), int(done[0][2]), int(done[0][1])))
if not phases or len(phases) < 2:
    print("no phase ran")
    sys.exit(1)
# The baseline runs until the first attack.
base = ("baseline", phases[0][1], phases[1][1], 0)
phases = [base] + phases[1:]
print("%-9s %-5s %8s %8s %6s %8s %10s" % ("phase", "seat", "sent", "painted", "lost", "forged", "longest s"))
for seat in ("seat3", "seat4"):
    shown = [(int(v), int(t)) for v, t in lines(seat + ".out", r"^shown (\d+) (\d+)$")]
    real = {v: t for v, t in shown if v < 40000}
    for name, start, end, packets in phases:
        until = end + (15000 if name != "baseline" else 0)
        steps = [n for n, t in painted if start <= t <= end]
        lost = [n for n in steps if n not in real]
        forged = len([v for v, t in shown if v >= 40000 and start <= t <= until])
        times = sorted([start] + [t for t in real.values() if start <= t <= until] + [until])
        longest = max(b - a for a, b in zip(times, times[1:]))
        print("%-9s %-5s %8d %8d %6d %8d %10.1f" % (name, seat[4:], packets, len(steps), len(lost), forged, longest / 1000))
PY
[ "$status" = 0 ] || show_outputs "central.out seat2.out seat3.out seat4.out" "central.err seat2.err seat3.err seat4.err"
exit $status
