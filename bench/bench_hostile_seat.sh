#!/bin/bash
# A hostile seat PC against the central on a private test LAN, with the program's own drivers of
# one build (DRIVERS: the folder of its central_node, seat_map_node and seat_client) and the hostile
# seat's tool (seat_forger, of any build: the wire is the same). Root. One CASE a run:
#   chart [ADDRESSES]  the central (central_node) in h1 publishes a 64 MB file in its Team folder;
#                      h2 opens five downloads of it that it never reads, from one address or spread
#                      over ADDRESSES, and a second later a seat (seat_client) in h3 fetches the seat
#                      chart; RUNS times, each with new downloads (a first run without them is the
#                      base). Per run: the ms from the seat hearing the central to its chart loaded.
#   reports            the central's seat map (seat_map_node, its own X server) in h1; a seat in h2
#                      reports its screen every 750 ms; after 15 s a seat in h3 logs in and reports a
#                      baseline JPEG with 40 000 empty comment segments every 220 ms for 20 s. Per
#                      phase: the legitimate seat's reports that its tile showed 500 ms after they
#                      arrived (the seat map's own check), of those that arrived.
#   uploads [MIB]      the central's data root on a 1 GiB tmpfs; 48 addresses of h2 in turn log in and
#                      upload three files of MIB (16) MiB into each of two published folders of their own.
#                      Folders, files and bytes left, the lowest free space seen (sampled every
#                      200 ms), uploads stored and refused; the floor is 256 MiB free.
#   logins ADDRESSES   h3 floods the central (5 x 8 seats, a password) with wrong-password logins from
#                      ADDRESSES addresses, four connections each; the central's CPU (% of a core)
#                      and threads sampled every 500 ms for 40 s from 2 s in; meanwhile a real seat
#                      in h2 logs in RUNS times one after another (from a fresh home each): ms from
#                      its login sent to the central's answer, or "none" after 10 s.
#   hands ADDRESSESxPER the same, but each of PER connections from each of ADDRESSES addresses
#                      sends one raised hand (code 31), no login, and then keep-alives (e.g. 1x300,
#                      900x1); the central's resident memory is sampled too.
# Each case prints its table and the load average before and after.
#   usage: bench_hostile_seat.sh CASE DRIVERS SEAT_FORGER [ARG]      (RUNS=5 by default)
set -euo pipefail
case_name=$1
drivers=$(readlink -f "$2")
forger=$(readlink -f "$3")
arg=${4:-}
runs=${RUNS:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/e2e/e2e_common.sh"
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

# Each line of stdin with the machine's monotonic clock in ms before it.
stamp() {
    python3 -u -c 'import sys, time
for line in sys.stdin:
    sys.stdout.write("%d %s" % (time.monotonic() * 1000, line))'
}
now_ms() { python3 -c 'import time; print(int(time.monotonic() * 1000))'; }

# start_central I ARGS...: central_node in host I, its output stamped into central.out.
start_central() {
    local i=$1
    shift
    mkdir -p "$work/home$i"
    in_host "$i" env HOME="$work/home$i" QT_QPA_PLATFORM=offscreen "$drivers/central_node" --address "$HOST_SUBNET.$i" \
        "$@" 2> "$work/central.err" | stamp > "$work/central.out" &
    wait_for "$work/central.out" " files [0-9]+$" 30
    wait_for "$work/central.out" " listening [0-9]+$" 30
    wait_for "$work/central.out" " chart [0-9a-f]{96}$" 30
}
central_value() { sed -n "s/^[0-9]* $1 //p" "$work/central.out" | head -1; }

# seat_run I NAME UNTIL SECONDS: a fresh seat in host I until a line matches UNTIL (or SECONDS).
seat_run() {
    local i=$1 name=$2 until=$3 seconds=$4
    mkdir -p "$work/$name.home"
    in_host "$i" env HOME="$work/$name.home" QT_QPA_PLATFORM=offscreen "$drivers/seat_client" --password pw \
        --seconds $((seconds + 5)) 2> "$work/$name.err" | stamp > "$work/$name.out" &
    wait_for "$work/$name.out" "$until" "$seconds" > /dev/null || true
    kill $(ip netns pids "h$i") 2>/dev/null || true
    wait $! 2>/dev/null || true
}

# add_addresses I FIRST COUNT: COUNT more addresses on host I's eth0 from the subnet's FIRST on.
add_addresses() {
    local k
    for k in $(seq "$2" $(($2 + $3 - 1))); do echo "addr add $HOST_SUBNET.$k/24 dev eth0"; done | ip -n "h$1" -batch -
}

case_chart() {
    start_central 1 --password pw --seconds 400
    local store files
    store=$(central_value store)
    files=$(central_value files)
    python3 - "$store" <<'PY'
import hashlib, os, struct, sys
team = os.path.join(sys.argv[1], "Team")
os.makedirs(os.path.join(team, "FileMeta"), exist_ok=True)
for name, data in (("big.bin", bytes(range(256)) * (64 * 4096)), ("notes.bin", b"n" * (1 << 20))):
    with open(os.path.join(team, name), "wb") as f:
        f.write(data)
    with open(os.path.join(team, "FileMeta", name), "wb") as f:
        f.write(struct.pack(">16s32sQQ", hashlib.md5(data).digest(), hashlib.sha256(data).digest(), len(data), len(data)))
PY
    seat_run 3 seat0 " chart download status 1$" 60
    local sources="$HOST_SUBNET.2"
    if [ -n "$arg" ]; then
        add_addresses 2 100 "$arg"
        sources="$HOST_SUBNET.100+$arg"
    fi
    mkdir -p "$work/forger.home"
    local r
    for r in $(seq "$runs"); do
        # Five new stalled downloads a run; a second later the seat comes.
        in_host 2 env HOME="$work/forger.home" "$forger" stall "$HOST_SUBNET.1" "$files" Team big.bin 5 "$sources" 120 \
            > "$work/forger$r.out" 2>&1 &
        sleep 1
        seat_run 3 "seat$r" " chart download status 1$" 60
        # Then a 1 MiB file of the same folder, which takes one of its download slots.
        mkdir -p "$work/fetch$r"
        { now_ms; in_host 3 timeout 60 python3 "$root/tests/e2e/file_fetch.py" "$HOST_SUBNET.1" "$files" Team notes.bin \
            "$work/fetch$r" || true; now_ms; } > "$work/fetch$r.out" 2>&1
        kill $(ip netns pids h2) 2>/dev/null || true
        wait $! 2>/dev/null || true
    done
    kill $(ip netns pids h1) $(ip netns pids h2) 2>/dev/null || true
    wait 2>/dev/null || true
}

case_reports() {
    mkdir -p "$work/home1" "$work/runtime" "$work/home2"
    chmod 700 "$work/runtime"
    in_host 1 env HOME="$work/home1" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
        "$root/scripts/xvfb-display.sh" -s 1600x1000x24 "$drivers/seat_map_node" --address "$HOST_SUBNET.1" \
        --seconds 120 --reports 2> "$work/central.err" | stamp > "$work/central.out" &
    wait_for "$work/central.out" " session started" 60
    in_host 2 env HOME="$work/home2" "$root/scripts/xvfb-display.sh" -s 320x240x24 "$drivers/seat_client" \
        --password pw --seconds 100 --report-ms 1000,750 2> "$work/seat.err" | stamp > "$work/seat.out" &
    wait_for "$work/central.out" " login [0-9]+ [0-9]+ from $HOST_SUBNET.2$" 60
    local port
    port=$(sed -n 's/^[0-9]* seat port //p' "$work/seat.out" | head -1)
    wait_for "$work/central.out" " screen [0-9]+ [0-9]+ " 30
    echo "alone $(now_ms)" > "$work/phases"
    sleep 15
    echo "hostile $(now_ms)" >> "$work/phases"
    mkdir -p "$work/forger.home"
    in_host 3 env HOME="$work/forger.home" "$forger" reports "$HOST_SUBNET.1" "$port" pw 40000 220 20 \
        > "$work/forger.out" 2>&1 || true
    echo "end $(now_ms)" >> "$work/phases"
    sleep 2
    kill $(ip netns pids h1) $(ip netns pids h2) 2>/dev/null || true
    wait 2>/dev/null || true
}

case_uploads() {
    mkdir -p "$work/home1"
    mount -t tmpfs -o size=1024m kestranel-bench "$work/home1"
    start_central 1 --password pw --seconds 400 --rows 8 --columns 8
    local seats files data
    seats=$(central_value listening)
    data=$(dirname "$(central_value store)")
    echo "$data" > "$work/data"
    add_addresses 2 100 48
    # The free space under the data root, every 200 ms, until the uploads end.
    (while [ ! -e "$work/uploads.done" ]; do
        df -B1 --output=avail "$work/home1" | tail -1
        sleep 0.2
    done) > "$work/free" &
    mkdir -p "$work/forger.home"
    df -B1 --output=avail "$work/home1" | tail -1 > "$work/free.before"
    in_host 2 env HOME="$work/forger.home" "$forger" uploads "$HOST_SUBNET.1" "$seats" pw "$HOST_SUBNET.100+48" "${arg:-16}" 2 3 \
        > "$work/forger.out" 2>&1 || true
    touch "$work/uploads.done"
    sleep 1
    # What is left on the teacher's disk: the published folders the seats made, their files.
    local store
    store=$(central_value store)
    find "$store" -mindepth 1 -maxdepth 1 -type d -name 'drop_*' | wc -l > "$work/folders"
    find "$store" -path '*/drop_*' -type f -not -path '*/FileMeta/*' | wc -l > "$work/files"
    local folder empty=0
    for folder in "$store"/drop_*; do
        [ -d "$folder" ] || continue
        [ -n "$(find "$folder" -maxdepth 1 -type f -print -quit)" ] || empty=$((empty + 1))
    done
    echo "$empty" > "$work/empty"
    find "$store" -path '*/drop_*/FileMeta/*' -type f | wc -l > "$work/sidecars"
    du -sb "$work/home1" | cut -f1 > "$work/bytes"
    df -B1 --output=avail "$work/home1" | tail -1 > "$work/free.after"
    kill $(ip netns pids h1) 2>/dev/null || true
    wait 2>/dev/null || true
}

# flood_run MODE SOURCES PER_SOURCE: the central (5 x 8 seats, a password) in h1 flooded by h3 from
# SOURCES addresses, PER_SOURCE connections each, while a real seat in h2 logs in RUNS times.
flood_run() {
    local mode=$1 addresses=$2 per=$3
    start_central 1 --password pw --seconds 400 --rows 5 --columns 8
    local seats pid
    seats=$(central_value listening)
    pid=$(ip netns pids h1 | head -1)
    # The flood's addresses lie beyond the /24: h1 reaches them through h3, so its neighbour table
    # holds one entry for them all.
    python3 - "${HOST_SUBNET%.*}.16.1" "$addresses" > "$work/addresses" <<'PY'
import ipaddress, sys
first = ipaddress.IPv4Address(sys.argv[1])
for k in range(int(sys.argv[2])):
    print("addr add %s/32 dev eth0" % (first + k))
PY
    ip -n h3 -batch "$work/addresses"
    ip -n h1 route add "${HOST_SUBNET%.*}.16.0/20" via "$HOST_SUBNET.3"
    mkdir -p "$work/forger.home"
    in_host 3 env HOME="$work/forger.home" "$forger" "$mode" "$HOST_SUBNET.1" "$seats" \
        "${HOST_SUBNET%.*}.16.1+$addresses" "$per" 100 > "$work/forger.out" 2>&1 &
    local forger_pid=$!
    sleep 2
    # The central's CPU ticks, threads and resident KiB every 500 ms for 40 s.
    python3 - "$pid" > "$work/samples" <<'PY' &
import os, sys, time
pid = sys.argv[1]
tick = os.sysconf("SC_CLK_TCK")
end = time.monotonic() + 40
while time.monotonic() < end:
    try:
        stat = open("/proc/%s/stat" % pid).read().rsplit(")", 1)[1].split()
        status = {l.split(":")[0]: l.split()[1] for l in open("/proc/%s/status" % pid) if ":" in l and len(l.split()) > 1}
    except OSError:
        break
    print("%.3f %d %s %s" % (time.monotonic(), int(stat[11]) + int(stat[12]), status["Threads"], status["VmRSS"]), flush=True)
    time.sleep(0.5)
print("tick %d" % tick)
PY
    local sampler=$!
    local r
    for r in $(seq "$runs"); do
        seat_run 2 "seat$r" " status (1|3|6|-[0-9]+) attempt" 16
        sleep 1
    done
    wait "$sampler" || true
    kill $(ip netns pids h3) 2>/dev/null || true
    wait "$forger_pid" || true
    kill $(ip netns pids h1) 2>/dev/null || true
    wait 2>/dev/null || true
}

case_logins() { flood_run wrong-logins "$arg" 4; }
case_hands() { flood_run hands "${arg%x*}" "${arg#*x}"; }

export -f stamp now_ms start_central central_value seat_run add_addresses wait_for flood_run
export -f case_chart case_reports case_uploads case_logins case_hands
export work drivers forger root arg runs

echo "load before: $(uptime | sed 's/^.*load average: //')"
status=0
case "$case_name" in
    chart | reports | logins | hands) "$root/scripts/lan.sh" -n 3 -- bash -c "set -e; case_$case_name" || status=1 ;;
    uploads) "$root/scripts/lan.sh" -n 2 -- bash -c "set -e; case_$case_name" || status=1 ;;
    *) echo "unknown case $case_name" >&2; exit 64 ;;
esac
echo "load after:  $(uptime | sed 's/^.*load average: //')"

python3 - "$work" "$case_name" "$runs" "$arg" <<'PY' || status=1
import glob, os, re, sys
work, case, runs, arg = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
def lines(name, pattern):
    path = os.path.join(work, name)
    if not os.path.exists(path):
        return []
    return [m.groups() for m in (re.match(pattern, l) for l in open(path)) if m]
def first(name, pattern):
    got = lines(name, pattern)
    return int(got[0][0]) if got else None

if case == "chart":
    print("five never-read downloads of Team/big.bin from %s address(es)" % (arg or "1"))
    print("%-6s %10s %6s %8s %12s" % ("run", "chart ms", "tries", "stalls", "1 MiB ms"))
    for r in range(runs + 1):
        name = "seat%d.out" % r
        heard = first(name, r"^(\d+) listed ")
        loaded = first(name, r"^(\d+) chart download status 1$")
        tries = len(lines(name, r"^(\d+) chart download status"))
        ms = "%d" % (loaded - heard) if heard and loaded else "none"
        held = lines("forger%d.out" % r, r"^stall open (\d+) ")
        fetch = [l.strip() for l in open(os.path.join(work, "fetch%d.out" % r))] if r else []
        file_ms = "-"
        if len(fetch) >= 3:
            got = any(l.startswith("fetched ") for l in fetch)
            file_ms = "%d" % (int(fetch[-1]) - int(fetch[0])) if got else "failed"
        print("%-6s %10s %6d %8s %12s" % (r if r else "alone", ms, tries, held[0][0] if held else "-", file_ms))
    print("(chart ms: from the seat hearing the central to its chart loaded, in the seat's 100 ms steps;")
    print(" none: not within 60 s; stalls: never-read downloads open; 1 MiB ms: file_fetch.py's whole run)")
elif case == "reports":
    phases = {n: int(t) for n, t in lines("phases", r"^(\w+) (\d+)$")}
    at = lines("central.out", r"^\d+ login (\d+) (\d+) from .*\.2$")
    if not at:
        print("the legitimate seat did not log in")
        sys.exit(1)
    legit = "%s %s" % at[0]
    hostile = lines("central.out", r"^\d+ login (\d+) (\d+) from .*\.3$")
    print("legitimate seat %s every 750 ms; hostile seat %s (40 000 empty comments, every 220 ms)"
          % (legit, "%s %s" % hostile[0] if hostile else "none"))
    print("%-8s %10s %10s %10s %10s" % ("phase", "arrived", "in time", "hostile", "shown"))
    shown = [(int(t), s) for t, s in lines("central.out", r"^(\d+) screen %s \S+ previous \S+ shown (\d) " % legit)]
    others = [(int(t), s) for t, r, c, s in lines("central.out", r"^(\d+) screen (\d+) (\d+) \S+ previous \S+ shown (\d) ")
              if "%s %s" % (r, c) != legit]
    for name, start, end in (("alone", phases["alone"], phases["hostile"]), ("hostile", phases["hostile"], phases["end"])):
        # Each line is printed 500 ms after its report arrived.
        mine = [s for t, s in shown if start <= t - 500 < end]
        theirs = [s for t, s in others if start <= t - 500 < end]
        print("%-8s %10d %10d %10d %10d" % (name, len(mine), mine.count("1"), len(theirs), theirs.count("1")))
    print("(arrived, in time: the legitimate seat's reports that reached its tile and those it showed 500 ms")
    print(" later; hostile, shown: the same for the hostile seat's tile)")
    for l in open(os.path.join(work, "forger.out")).readlines()[-1:]:
        print("forger: " + l.strip())
elif case == "uploads":
    free = [int(l) for l in open(os.path.join(work, "free")) if l.strip().isdigit()]
    done = lines("forger.out", r"^uploads stored (\d+) refused (\d+) logins (\d+) seconds ([\d.]+)$")
    codes = {}
    for (c,) in lines("forger.out", r"^upload \S+ \S+ code (-?\d+) "):
        codes[c] = codes.get(c, 0) + 1
    mib = 1024.0 * 1024.0
    read = lambda n: int(open(os.path.join(work, n)).read().split()[0])
    print("%-36s %12s" % ("48 addresses, 2 x 3 uploads of %s MiB" % (arg or "16"), "value"))
    if done:
        print("%-36s %12s" % ("logins", done[0][2]))
        print("%-36s %12s" % ("uploads stored", done[0][0]))
        print("%-36s %12s" % ("uploads refused", done[0][1]))
        print("%-36s %12s" % ("seconds", done[0][3]))
    print("%-36s %12s" % ("finish codes (code:count)", " ".join("%s:%d" % kv for kv in sorted(codes.items()))))
    print("%-36s %12d" % ("published folders left", read("folders")))
    print("%-36s %12d" % ("  of them without a file", read("empty")))
    print("%-36s %12d" % ("files left in them", read("files")))
    print("%-36s %12d" % ("resume records left in them", read("sidecars")))
    print("%-36s %12.1f" % ("MiB under the data root", read("bytes") / mib))
    print("%-36s %12.1f" % ("free MiB before", read("free.before") / mib))
    print("%-36s %12.1f" % ("lowest free MiB seen", min(free) / mib if free else -1))
    print("%-36s %12.1f" % ("free MiB after", read("free.after") / mib))
elif case in ("logins", "hands"):
    samples = [tuple(float(x) for x in g) for g in lines("samples", r"^([\d.]+) (\d+) (\d+) (\d+)$")]
    tick = first("samples", r"^tick (\d+)$") or 100
    if len(samples) < 2:
        print("no samples")
        sys.exit(1)
    cpu = 100.0 * (samples[-1][1] - samples[0][1]) / tick / (samples[-1][0] - samples[0][0])
    steps = [100.0 * (b[1] - a[1]) / tick / (b[0] - a[0]) for a, b in zip(samples, samples[1:])]
    threads = [s[2] for s in samples]
    flood = lines("forger.out", r"^\w+ attempts (\d+) refused (\d+) open (\d+) seconds ([\d.]+)$")
    if case == "logins":
        print("wrong-password logins from %s addresses, 4 connections each" % arg)
    else:
        addresses, per = arg.split("x")
        print("a raised hand, then keep-alives, from %s address(es), %s connection(s) each" % (addresses, per))
    print("%-34s %10.1f" % ("central CPU % of a core, mean", cpu))
    print("%-34s %10.1f" % ("seconds sampled", samples[-1][0] - samples[0][0]))
    print("%-34s %10.1f" % ("central CPU %, highest 500 ms", max(steps)))
    print("%-34s %10.1f" % ("central threads, mean", sum(threads) / len(threads)))
    print("%-34s %10d" % ("central threads, peak", max(threads)))
    rss = [s[3] / 1024.0 for s in samples]
    print("%-34s %10.1f" % ("central resident MB, first", rss[0]))
    print("%-34s %10.1f" % ("central resident MB, peak", max(rss)))
    if flood:
        seconds = float(flood[-1][3])
        print("%-34s %10.0f" % ("flood connections a second", int(flood[-1][0]) / seconds))
        print("%-34s %10.0f" % ("refusals answered a second", int(flood[-1][1]) / seconds))
    print("%-6s %12s %8s %14s" % ("seat", "answer ms", "status", "logged in ms"))
    for r in range(1, runs + 1):
        name = "seat%d.out" % r
        sent = first(name, r"^(\d+) status 5 attempt 1$")
        # The first status after "login sent": logged in (1), refused (negative), the link ended
        # without an answer (6) or no connection (3); a seat tries again after the last three.
        answer = [a for a in lines(name, r"^(\d+) status ([0-9-]+) attempt (\d+)$") if a[1] not in ("2", "5")]
        logged = first(name, r"^(\d+) status 1 attempt \d+$")
        if not sent:
            print("%-6d %12s" % (r, "not sent"))
            continue
        ms = "%d" % (int(answer[0][0]) - sent) if answer and int(answer[0][0]) - sent <= 10000 else "none"
        print("%-6d %12s %8s %14s" % (r, ms, answer[0][1] if answer else "-", "%d" % (logged - sent) if logged else "-"))
    print("(answer ms: from the seat's first login sent to the first answer or end of its link; none: neither")
    print(" within 10 s; logged in ms: from that login sent to the seat logged in, over its tries)")
PY
exit $status
