#!/bin/bash
# The synchronised video across four hosts of a private test LAN: the program's composition runs
# the central in h1 (central_node) and seats in h2 and h3 (seat_client). The teacher distributes a
# test video (made by ffmpeg) in a round that stays open, opens it with "同步影院" and then pauses,
# plays, seeks, changes the volume and mutes through the controls' calls, then pauses, moves the
# paused video back and plays it again; each seat's player position is read back every 200 ms and
# set against the central's at the same instant of the machine's monotonic clock. A seat that logs
# in from h4 while the video runs fetches the file and starts in step. The video then plays to its
# end, where every player's time reads the end; moved after the end, every player stands at the new
# place until the teacher plays it again from there. Ending the synchronised video stops it on
# every seat.
#   usage: [SYNC_SHOTS=DIR] tests/e2e/sync_video.sh PATH/TO/central_node PATH/TO/seat_client
# With SYNC_SHOTS the central (h1) and the first seat (h2) run on X displays of their own with the
# program's synchronised video pages in windows, and save what they show after the paused seek to
# DIR/syncvideo_teacher.png and DIR/syncvideo_seat.png, at the end to DIR/syncvideo_teacher-end.png
# and DIR/syncvideo_seat-end.png, and after the seek after the end to
# DIR/syncvideo_teacher-stopped.png and DIR/syncvideo_seat-stopped.png.
# Figures printed: per seat, the offset from the central while both play (median, p95, largest),
# the time each control took to reach it, and the joining seat's offset at its start.
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

source "$(dirname "$0")/e2e_common.sh"

mkdir -p "$work/src"
ffmpeg -v error -y -f lavfi -i "testsrc2=size=320x240:rate=25" -t 60 -c:v libx264 -preset ultrafast -g 25 \
    -pix_fmt yuv420p "$work/src/lesson.mp4"

shots=${SYNC_SHOTS:+$(mkdir -p "$SYNC_SHOTS" && readlink -f "$SYNC_SHOTS")}
# With shots: the prefix that runs a host's program on an X display of its own, with the scene graph
# the video pages draw with (words split where it is used; the hosts' shell keeps no functions).
display=${shots:+env -u QT_QUICK_BACKEND QT_QPA_PLATFORM=xcb $root/scripts/xvfb-display.sh -s 1280x800x24}
start_seat() {
    local i=$1
    mkdir -p "$work/home$i"
    if [ -n "$shots" ] && [ "$i" = 2 ]; then
        in_host "$i" env HOME="$work/home$i" $display "$seat" --password "pw" --seconds 190 --video-sync \
            --video-sync-shot "$shots/syncvideo_seat.png" > "$work/seat$i.out" 2> "$work/seat$i.err" &
        return
    fi
    in_host "$i" env HOME="$work/home$i" "$seat" --password "pw" --seconds 190 --video-sync \
        > "$work/seat$i.out" 2> "$work/seat$i.err" &
}
say_to() { echo "$1" >> "$work/commands"; sleep "$2"; }

run_lan() {
    : > "$work/commands"
    mkdir -p "$work/home1"
    in_host 1 env HOME="$work/home1" $display "$central" --address "$HOST_SUBNET.1" --password "pw" --seconds 200 \
        --commands "$work/commands" > "$work/central.out" 2> "$work/central.err" &
    local central_pid=$!
    wait_for "$work/central.out" "^chart [0-9a-f]{96}$" 40 || return 1
    local i
    for i in 2 3; do
        start_seat $i
        wait_for "$work/central.out" "^login [0-9]+ [0-9]+ from $HOST_SUBNET.$i$" 60 || return 1
    done
    say_to "keep $work/src/lesson.mp4" 0
    for i in 2 3; do
        wait_for "$work/seat$i.out" "^file [0-9]+ complete " 60 || return 1
    done
    [ -z "$shots" ] || say_to syncwindow 0
    say_to sync 0
    wait_for "$work/central.out" "^sync opened " 20 || return 1
    for i in 2 3; do
        wait_for "$work/seat$i.out" "^seat pos [0-9]+ playing 1 paused 0 " 20 || return 1
    done
    sleep 3
    say_to pause 2
    say_to play 3
    say_to "seek 20000" 4
    say_to "volume -20" 2
    say_to "mute 1" 2
    say_to "mute 0" 2
    # Paused and moved back: every player shows the picture of the new place and stands there.
    say_to pause 1
    say_to "seek 10000" 3
    [ -z "$shots" ] || say_to "syncshot $shots/syncvideo_teacher.png" 1
    say_to play 3
    # A student logs in while the video runs.
    start_seat 4
    wait_for "$work/central.out" "^login [0-9]+ [0-9]+ from $HOST_SUBNET.4$" 60 || return 1
    wait_for "$work/seat4.out" "^seat pos [0-9]+ playing 1 paused 0 " 90 || return 1
    sleep 4
    # Played to its end; moved after the end and played again from there.
    say_to "seek 56000" 0
    wait_for "$work/central.out" "^central pos [0-9]+ playing 0 " 20 || return 1
    sleep 2
    [ -z "$shots" ] || say_to "syncshot $shots/syncvideo_teacher-end.png" 1
    say_to "seek 30000" 3
    [ -z "$shots" ] || say_to "syncshot $shots/syncvideo_teacher-stopped.png" 1
    say_to play 3
    say_to syncstop 0
    local ok=1
    for i in 2 3 4; do
        wait_for "$work/seat$i.out" "^video identity 0 " 20 || ok=0
    done
    say_to quit 0
    wait "$central_pid" 2>/dev/null || true
    kill $(ip netns pids h2) $(ip netns pids h3) $(ip netns pids h4) 2>/dev/null || true
    wait 2>/dev/null || true
    [ $ok = 1 ]
}
export -f run_lan wait_for start_seat say_to
export central seat work root shots display

status=0
"$root/scripts/lan.sh" -n 4 -- bash -c run_lan || status=1

python3 - "$work" <<'PY' || status=1
import re, statistics, sys
work = sys.argv[1]
def lines(name):
    try:
        return open(f"{work}/{name}").read().splitlines()
    except OSError:
        return []
central = []   # (at, pos, playing, paused)
controls = []  # (verb, arg, at)
total = None
for l in lines("central.out"):
    m = re.match(r"sync opened (\d+)$", l)
    if m:
        total = int(m[1])
    m = re.match(r"central pos (\d+) playing (\d) paused (\d) at (\d+)$", l)
    if m:
        central.append((int(m[4]), int(m[1]), m[2] == "1", m[3] == "1"))
    m = re.match(r"control (\S+) (\S+) position (\d+) at (\d+)$", l)
    if m:
        controls.append((m[1], m[2], int(m[4])))
def central_at(t):
    # The central's position at instant t, from the nearest earlier sample while it ran.
    before = [c for c in central if c[0] <= t]
    if not before:
        return None
    at, pos, playing, paused = before[-1]
    return pos + (t - at) if playing and not paused else pos
failures = []
def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)
check(len(central) > 20 and len(controls) >= 6, "the central played and took every control")
# The seek after the end: the last control seek, made while the central stood at its end.
after_end = next((c for c in reversed(controls) if c[0] == "seek"), None)
def still_after_the_end(name, prefix):
    # A picture shown while stopped at the place of the seek after the end.
    stills = [l for l in lines(name) for m in [re.match(prefix + r" still (\d+) at (\d+)$", l)]
              if m and after_end and int(m[2]) >= after_end[2] and int(m[1]) == int(after_end[1])]
    check(bool(stills), f"{name.split('.')[0]} shows the picture of {after_end[1] if after_end else '?'} after the seek after the end")
def at_the_end(samples, name):
    # The last sample before the seek after the end: stopped, its time at the end.
    before = [s for s in samples if after_end and s[0] < after_end[2]]
    if before:
        print(f"{name} at the end: position {before[-1][1]} of {total} ms, playing {int(before[-1][2])}")
    check(bool(before) and not before[-1][2] and before[-1][1] == total, f"{name}'s time reads the end at the end")
at_the_end(central, "the central")
still_after_the_end("central.out", "central")
settle = 1500  # a control's own transient: the message on its way and the player's restart
quiet = [c[2] for c in controls]
def steady(t):
    return all(not (0 <= t - q < settle) for q in quiet)
for i in (2, 3, 4):
    samples = []
    for l in lines(f"seat{i}.out"):
        m = re.match(r"seat pos (\d+) playing (\d) paused (\d) mute (\d) volume (\S+) at (\d+)$", l)
        if m:
            samples.append(dict(pos=int(m[1]), playing=m[2] == "1", paused=m[3] == "1", mute=m[4] == "1",
                                volume=float(m[5]), at=int(m[6])))
    check(len(samples) > 10, f"seat h{i} played the video")
    if not samples:
        continue
    at_the_end([(s["at"], s["pos"], s["playing"], s["paused"]) for s in samples], f"seat h{i}")
    if after_end:
        # Moved after the end, it stands at the place until the central plays again.
        played = next((c[2] for c in controls if c[0] == "play" and c[2] > after_end[2]), None)
        standing = [s for s in samples if after_end[2] + 1500 <= s["at"] < (played or 1e18)]
        check(bool(standing) and all(s["pos"] == int(after_end[1]) and not s["playing"] for s in standing),
              f"seat h{i} stands at {after_end[1]} after the seek after the end")
        still_after_the_end(f"seat{i}.out", "seat")
    # The seat's open time: from the moment it had both the state and the whole file (its first
    # state, or the file's last piece for a seat that joined) to its copy playing.
    ready = None
    for l in lines(f"seat{i}.out"):
        m = re.match(r"video identity (\d+) at (\d+)$", l)
        if m and m[1] != "0" and ready is None:
            ready = int(m[2])
        m = re.match(r"video progress (\d+) of (\d+) at (\d+)$", l)
        if m and ready is not None:
            ready = max(ready, int(m[3]))
    moving = next((b for a, b in zip(samples, samples[1:]) if b["playing"] and b["pos"] > a["pos"]), None)
    opened = moving["at"] - ready if moving and ready is not None else None
    offsets = []
    for s in samples:
        c = [x for x in central if x[0] <= s["at"]]
        if not c or not c[-1][2] or c[-1][3] or not s["playing"] or s["paused"] or not steady(s["at"]):
            continue
        offsets.append(abs(s["pos"] - central_at(s["at"])))
    if offsets:
        offsets.sort()
        p95 = offsets[min(len(offsets) - 1, int(len(offsets) * 0.95))]
        print(f"seat h{i} offset from the central while both play: median {statistics.median(offsets):.0f} ms "
              f"p95 {p95} ms max {offsets[-1]} ms over {len(offsets)} samples")
        # The bound: the network's delay (its samples come every 200 ms) and the time the seat
        # took to open its copy, by which it started behind the central.
        bound = (opened if opened is not None else 0) + 500
        print(f"seat h{i} had its copy playing {opened} ms after it could; bound {bound} ms")
        check(p95 <= bound, f"seat h{i} stays within the network delay plus its open time of the central")
    def reached(cond, after):
        hit = [s for s in samples if s["at"] >= after and cond(s)]
        return hit[0]["at"] - after if hit else None
    if i == 4:
        first = next((s for s in samples if s["playing"] and not s["paused"]), None)
        if first:
            # Its first sample after the opening settled.
            later = [s for s in samples if s["at"] >= first["at"] + 1000 and s["playing"]]
            if later:
                off = abs(later[0]["pos"] - central_at(later[0]["at"]))
                print(f"seat h4 joined at central position {central_at(first['at'])} ms; one second later it was "
                      f"{off} ms off")
                joinBound = (opened if opened is not None else 0) + 500
                check(off <= joinBound, f"the seat that joined mid-way starts in step (within {joinBound} ms)")
        continue
    for verb, arg, at in controls:
        if verb == "pause":
            d = reached(lambda s: s["paused"], at)
        elif verb == "play":
            d = reached(lambda s: not s["paused"] and s["playing"], at)
        elif verb == "seek":
            target = int(arg)
            d = reached(lambda s: target <= s["pos"] < target + 2500, at)
        elif verb == "volume":
            d = reached(lambda s: abs(s["volume"] - float(arg)) < 0.01, at)
        elif verb == "mute":
            d = reached(lambda s: s["mute"] == (arg == "1"), at)
        else:
            continue
        print(f"seat h{i} {verb} {arg}: reached after {d} ms")
        check(d is not None and d <= 1500, f"seat h{i} follows {verb} {arg} within 1.5 s")
stops = [l for i in (2, 3, 4) for l in lines(f"seat{i}.out") if l.startswith("video identity 0 ")]
check(len(stops) >= 3, "ending the synchronised video stopped it on every seat")
sys.exit(1 if failures else 0)
PY
if [ $status != 0 ]; then
    for f in central.out seat2.out seat4.out; do echo "--- $f"; grep -v '^\(seat\|central\) pos' "$work/$f" | tail -15; done
fi
exit $status
