#!/bin/bash
# The teacher's live video of a 1920 x 1080, 30 fps file with sound to a few seats on a private
# test LAN (scripts/lan.sh): the central (central_node, the program's composition) in h1, the seats
# (seat_client --live, the program's composition with its windows on an X server of its own) in
# h2.., each host with a sound server of its own (tests/support/pulse-sinks.sh). The file is made
# here with ffmpeg: testsrc2 with a white picture every 2 s and a 1 kHz tone (wavering by 50 Hz, which
# Speex's variable rate needs to keep it) that starts with each white picture and lasts 1 s. Printed:
#   - the central's CPU while it re-encodes and sends the file (user + system time over the play
#     window as a share of one core; the file's pictures are scaled to 1280 x 720 before encoding);
#   - each seat's CPU while it plays it;
#   - the picture-to-sound offset on every seat: each tone onset as the seat's player writes it
#     (plus what the output still held) against the white picture shown nearest to it; p50, p95 and
#     the largest, per seat and over all seats. Goal: within +-80 ms on every seat.
#   - beside it each seat's sound: how often its speaker ran dry (a hole of 20 ms or more) after the
#     sound's first half second and the longest such hole (goal on a clean network: none), the
#     same over the whole stream, and the holes in what the player wrote (sound given up).
# The machine is shared: the load average is printed beside the figures.
#   usage: bench/bench_live_video.sh PATH/TO/central_node PATH/TO/seat_client [SEATS] [SECONDS]
# Build them in Release (cmake --build build/release --target bench_live_video). Needs root.
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
seats=${3:-3}
seconds=${4:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
source "$root/tests/e2e/e2e_common.sh"

ffmpeg -v error -f lavfi \
    -i "testsrc2=size=1920x1080:rate=30:duration=$seconds,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='lt(mod(t,2),0.1)'" \
    -f lavfi -i "aevalsrc='0.3*sin(2*PI*(1000*t+1.6*sin(2*PI*5*t)))*lt(mod(t,2),1)':s=48000:d=$seconds" \
    -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p -c:a aac -shortest "$work/film.mp4"
export central seat seats seconds root work

run_lan() {
    set -euo pipefail
    # user + system ticks of the processes of host I whose command line holds NAME.
    ticks() {
        local i=$1 name=$2 sum=0 pid
        for pid in $(ip netns pids "h$i"); do
            grep -qa -- "$name" "/proc/$pid/cmdline" 2>/dev/null || continue
            sum=$((sum + $(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0)))
        done
        echo $sum
    }
    mkdir -p "$work/home1"
    : > "$work/commands"
    in_host 1 env HOME="$work/home1" QT_QPA_PLATFORM=offscreen "$root/tests/support/pulse-sinks.sh" \
        "$central" --address "$HOST_SUBNET.1" --password pw --seconds 3600 --rows 4 --columns 8 \
        --commands "$work/commands" > "$work/central.out" 2> /dev/null &
    wait_for "$work/central.out" "^chart [0-9a-f]{96}$" 40
    local i ticked=""
    for i in $(seq 2 $((seats + 1))); do
        mkdir -p "$work/home$i"
        in_host "$i" env HOME="$work/home$i" QT_QPA_PLATFORM=xcb "$root/tests/support/pulse-sinks.sh" \
            "$root/scripts/xvfb-display.sh" -s 1280x720x24 "$seat" --password pw --seconds 3600 --live \
            > "$work/seat$i.out" 2> /dev/null &
        wait_for "$work/central.out" "^login [0-9]+ [0-9]+ from $HOST_SUBNET.$i\b" 60
        ticked="$ticked $(sed -n "s/^login \([0-9]*\) \([0-9]*\) from $HOST_SUBNET.$i\b.*/\1,\2/p" "$work/central.out" | head -1)"
    done
    wait_for "$work/central.out" "^live sound devices [1-9]" 120
    for i in $(seq 2 $((seats + 1))); do wait_for "$work/seat$i.out" "^live sound devices [1-9]" 120; done
    echo "live begin" >> "$work/commands"
    echo "live tick$ticked" >> "$work/commands"
    echo "live open $work/film.mp4" >> "$work/commands"
    wait_for "$work/central.out" "^live session 1 " 30
    for i in $(seq 2 $((seats + 1))); do wait_for "$work/seat$i.out" "^live displayed 1 " 30; done
    sleep 2
    local c0 c1 t0 t1 window=$((seconds - 6))
    c0=$(ticks 1 central_node); t0=$(date +%s%N)
    for i in $(seq 2 $((seats + 1))); do echo "$(ticks "$i" seat_client)" > "$work/s0.$i"; done
    sleep "$window"
    c1=$(ticks 1 central_node); t1=$(date +%s%N)
    for i in $(seq 2 $((seats + 1))); do echo "$(ticks "$i" seat_client)" > "$work/s1.$i"; done
    sleep 6
    echo "live end" >> "$work/commands"
    wait_for "$work/central.out" "^live started 0 " 30
    sleep 2
    echo "$c0 $c1 $t0 $t1" > "$work/window"
    echo quit >> "$work/commands"
    sleep 3
    kill $(for i in $(seq 1 $((seats + 1))); do ip netns pids "h$i"; done) 2>/dev/null || true
    wait 2>/dev/null || true
}
export -f run_lan wait_for

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$root/scripts/lan.sh" -n $((seats + 1)) -- bash -c run_lan
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

hz=$(getconf CLK_TCK)
read -r c0 c1 t0 t1 < "$work/window"
span=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print (b - a) / 1e9 }')
grep '^live session 1' "$work/central.out" | head -1
awk -v a="$c0" -v b="$c1" -v s="$span" -v hz="$hz" \
    'BEGIN { printf "central CPU (decode, scale, re-encode and send 1080p30 with sound): %.1f %% of a core over %.1f s\n", (b - a) / hz / s * 100, s }'
for i in $(seq 2 $((seats + 1))); do
    awk -v a="$(cat "$work/s0.$i")" -v b="$(cat "$work/s1.$i")" -v s="$span" -v hz="$hz" -v h="h$i" \
        'BEGIN { printf "%s CPU (receive, decode, play with sound): %.1f %% of a core\n", h, (b - a) / hz / s * 100 }'
    grep '^live summary' "$work/seat$i.out" | head -1 | sed "s/^/h$i /" || true
done
python3 - "$work" "$seats" <<'PY'
import sys
work, seats = sys.argv[1], int(sys.argv[2])
def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))] if values else None
def sound_of(counts):
    # "live sound counts underruns U longest dry D waits W longest wait L jumps J later underruns
    #  LU longest LD written MS gaps G"
    if counts is None:
        return "sound: no counts"
    w = counts.split()
    field = lambda name, after=0: int(w[w.index(name, after) + 1])
    later = w.index("later")
    return (f"sound after its first 0.5 s: {field('underruns', later)} dry-outs, longest hole "
            f"{field('longest', later)} ms (whole stream: {field('underruns')} dry-outs, longest "
            f"{field('dry')} ms; {field('written')} ms written, {field('gaps')} holes in it)")
every = []
for i in range(2, seats + 2):
    flashes, tones, counts = [], [], None
    for line in open(f"{work}/seat{i}.out"):
        w = line.split()
        if line.startswith("live flash "):
            flashes.append(int(w[2]))
        elif line.startswith("live tone "):
            tones.append(int(w[2]))
        elif line.startswith("live sound counts ") and counts is None:
            counts = line
    offsets = []
    for t in tones:
        near = min(flashes, key=lambda f: abs(f - t), default=None)
        if near is not None and abs(t - near) < 900:
            offsets.append(t - near)
    every += offsets
    if offsets:
        a = [abs(o) for o in offsets]
        print(f"h{i} A/V offset (sound minus picture) over {len(offsets)} onsets: p50 {pct(offsets, 50)} ms, "
              f"p95 of |offset| {pct(a, 95)} ms, largest {max(a)} ms; {sound_of(counts)}")
    else:
        print(f"h{i} A/V offset: no onset pairs ({len(flashes)} flashes, {len(tones)} tones); {sound_of(counts)}")
if every:
    a = [abs(o) for o in every]
    verdict = "met" if pct(a, 95) <= 80 else "not met"
    print(f"all seats: p95 of |A/V offset| {pct(a, 95)} ms over {len(every)} onsets (goal 80 ms: {verdict})")
PY
