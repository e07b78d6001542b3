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
# A RATE of 0 sends nothing for SECONDS (with STALL, what the stall alone costs). With STALL=S the
# watched seat's program stops for S seconds a second into each phase, as a busy or hung PC stops
# (its painter goes on). With ADDRESS_FORGER="ARGS" each phase runs tests/e2e/address_forger.py
# ARGS instead, which sends with the watched seat's address forged (RATE only counts the phases).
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
stall=${STALL:-0}
address_forger=${ADDRESS_FORGER:-}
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
    local rate phase=0 stopper
    for rate in $rates; do
        phase=$((phase + 1))
        stopper=""
        if [ "$stall" != 0 ]; then
            (sleep 1; pids=$(pgrep -f -- "$seat --password" | while read -r p; do
                 [ "$(ip netns identify "$p" 2>/dev/null)" = h2 ] && echo "$p"; done)
             kill -STOP $pids; sleep "$stall"; kill -CONT $pids) &
            stopper=$!
        fi
        # The stream's group port is the seats' media port.
        if [ -n "$address_forger" ]; then
            # shellcheck disable=SC2086
            in_host 5 python3 "$root/tests/e2e/address_forger.py" --group "$group" --port 26789 \
                --source "$HOST_SUBNET.2" $address_forger > "$work/address$phase.out" 2>&1
            sed -n -e 's/^forge [a-z]* start \([0-9]*\)$/forging \1/p' \
                -e 's/^forge [a-z]* end \([0-9]*\) packets \([0-9]*\)$/forged 0 frames \2 packets \1/p' \
                "$work/address$phase.out" > "$work/forger$phase.out"
        elif [ "$rate" = 0 ]; then
            python3 -c 'import time; print("forging", int(time.monotonic() * 1000))' > "$work/forger$phase.out"
            sleep "$attack_seconds"
            python3 -c 'import time; print("forged 0 frames 0 packets", int(time.monotonic() * 1000))' \
                >> "$work/forger$phase.out"
        else
            in_host 5 "$forger" "$group" 26789 "$rate" "$attack_seconds" > "$work/forger$phase.out" \
                2> "$work/forger$phase.err"
        fi
        [ -n "$stopper" ] && wait "$stopper"
        sleep 15
    done
    act quit
    sleep 2
    kill $(ip netns pids h1) $(ip netns pids h2) $(ip netns pids h3) $(ip netns pids h4) 2>/dev/null || true
    wait 2>/dev/null || true
}
export -f run_lan wait_for act
export central seat painter forger work shots root rates attack_seconds total paint_ms stall address_forger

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
for phase, rate in enumerate(rates, 1):
    got = lines("forger%d.out" % phase, r"^forging (\d+)$")
    done = lines("forger%d.out" % phase, r"^forged (\d+) frames (\d+) packets (\d+)$")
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
