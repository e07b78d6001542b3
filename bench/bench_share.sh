#!/bin/bash
# The teacher's 1920 x 1080 desktop shared with 1, 10 and 30 seats on a private test LAN
# (scripts/lan.sh): the central (central_node, the program's composition) in h1 on an X server of
# its own, where a painter changes a frame counter every 40 ms (tests/e2e/share_painter); the seats
# (seat_client, the program's composition) in h2.. read the counter back from every decoded
# picture. In one run:
#   - for 1, 10 and 30 seats: the central's egress bytes a second (tx bytes of its eth0) beside the
#     same desktop sent as one unicast stream per seat (bench_share_unicast: the share's capture,
#     encoder and bitrate, each packet sent to every seat in turn), the painted-to-shown latency of
#     the counter (p50 / p95; paint to decoded picture, so it bounds capture-to-presented from
#     above), the distinct pictures a second each seat showed (the mean and the lowest of the
#     seats; the painter changes the desktop 25 times a second), the frames each seat was handed
#     whole, and the CPU of the central and of a seat;
#   - 30 seats each losing 1 % of the group's datagrams (nftables): the same figures;
#   - a still desktop (the painter stopped) shared with 30 seats: the central's CPU (the whole
#     process, and its capture thread's alone) and a seat's, and how often their threads wake from
#     sleep.
# CPU is user + system time over the measured window as a share of one core; wake-ups are the
# voluntary context switches of all the process's threads. The machine is shared: the load average
# is printed beside the table.
#   usage: bench/bench_share.sh PATH/TO/central_node PATH/TO/seat_client PATH/TO/share_painter
#          PATH/TO/bench_share_unicast [WINDOW_SECONDS] [still]
# With "still" only the still desktop is measured (the 30 seats log in, nothing else is shared).
# Build them in Release (cmake --build build/release --target bench_share). Needs root.
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
painter=$(readlink -f "$3")
unicast=$(readlink -f "$4")
window=${5:-10}
still_only=${6:-}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export central seat painter unicast window still_only root work

run_lan() {
    set -euo pipefail
    hz=$(getconf CLK_TCK)
    # user + system ticks of a stat file; read after the name, which may hold spaces ("Qt bearer
    # thread"), so that the fields do not shift.
    cpu_of() { awk '{ sub(/^.*\) /, ""); split($0, f, " "); print f[12] + f[13] }' "$1" 2>/dev/null || echo 0; }
    # user + system ticks of the processes of host I whose command line holds NAME.
    ticks() {
        local i=$1 name=$2 sum=0 pid
        for pid in $(ip netns pids "h$i"); do
            grep -qa -- "$name" "/proc/$pid/cmdline" 2>/dev/null || continue
            sum=$((sum + $(cpu_of "/proc/$pid/stat")))
        done
        echo $sum
    }
    thread_ticks() {
        local i=$1 name=$2 sum=0 pid task
        for pid in $(ip netns pids "h$i"); do
            for task in /proc/$pid/task/*; do
                [ "$(cat "$task/comm" 2>/dev/null)" = "$name" ] || continue
                sum=$((sum + $(cpu_of "$task/stat")))
            done
        done
        echo $sum
    }
    # Wake-ups (voluntary context switches) of every thread of the processes of host I whose
    # command line holds NAME.
    wakes() {
        local i=$1 name=$2 sum=0 pid task n
        for pid in $(ip netns pids "h$i"); do
            grep -qa -- "$name" "/proc/$pid/cmdline" 2>/dev/null || continue
            for task in /proc/$pid/task/*; do
                n=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null)
                sum=$((sum + ${n:-0}))
            done
        done
        echo $sum
    }
    # One line per thread of the processes of host I whose command line holds NAME: its id, its
    # wake-ups, its CPU ticks and its name.
    threads() {
        local i=$1 name=$2 pid task
        for pid in $(ip netns pids "h$i"); do
            grep -qa -- "$name" "/proc/$pid/cmdline" 2>/dev/null || continue
            for task in /proc/$pid/task/*; do
                echo "${task##*/} $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null) \
$(cpu_of "$task/stat") $(tr ' ' _ < "$task/comm" 2>/dev/null)"
            done
        done
    }
    tx() { in_host 1 cat /sys/class/net/eth0/statistics/tx_bytes; }
    # The painter and the seats stamp with the monotonic clock (shared by every namespace).
    now_ms() { python3 -c "import time; print(int(time.monotonic() * 1000))"; }
    start_seat() {
        local i=$1
        mkdir -p "$work/home$i"
        in_host "$i" env HOME="$work/home$i" QT_QPA_PLATFORM=offscreen "$seat" --password pw --seconds 3600 \
            --share-read > "$work/seat$i.out" 2> /dev/null &
    }
    # Starts the share, waits until every online seat shows it, measures one window and stops it.
    measure() {
        local label=$1 seats=$2 i t0 t1 x0 x1 c0 c1 s0 s1 from to
        echo share >> "$work/commands"
        wait_for "$work/central.out" "^share launched " 30
        for i in $(seq 2 $((seats + 1))); do
            wait_for "$work/seat$i.out" "^share started 1 " 30
        done
        sleep 4
        from=$(now_ms); x0=$(tx); c0=$(ticks 1 central_node); s0=$(ticks 2 seat_client); t0=$(date +%s%N)
        sleep "$window"
        to=$(now_ms); x1=$(tx); c1=$(ticks 1 central_node); s1=$(ticks 2 seat_client); t1=$(date +%s%N)
        echo unshare >> "$work/commands"
        wait_for "$work/central.out" "^share started 0 " 30
        # The seats end their presenters as the end reaches them.
        sleep 3
        local seconds
        seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print (b - a) / 1e9 }')
        echo "$label $seats $from $to $x0 $x1 $c0 $c1 $s0 $s1 $seconds" >> "$work/windows"
        # The anchor: the same desktop to the same seats, one unicast stream each.
        local addresses=""
        for i in $(seq 2 $((seats + 1))); do addresses="$addresses $HOST_SUBNET.$i"; done
        x0=$(tx)
        t0=$(date +%s%N)
        in_host 1 env DISPLAY="$(cat "$work/display")" "$unicast" "$window" 26790 $addresses \
            >> "$work/unicast.out" 2> /dev/null
        x1=$(tx)
        t1=$(date +%s%N)
        seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print (b - a) / 1e9 }')
        echo "$label $seats $x0 $x1 $seconds" >> "$work/unicast"
        # What each seat was handed in this share: pictures, the frames from its first to its last,
        # and pictures whose counter was torn.
        # Beside them, what the seat's store counted: frames it could not make whole (broken) and
        # frames rebuilt from parity.
        local presented span unreadable broken rebuilt
        for i in $(seq 2 $((seats + 1))); do
            presented=$(sed -n 's/^share frames presented \([0-9]*\) span.*/\1/p' "$work/seat$i.out" | tail -1)
            span=$(sed -n 's/^share frames presented [0-9]* span \([0-9]*\)/\1/p' "$work/seat$i.out" | tail -1)
            unreadable=$(sed -n 's/^share summary .* unreadable \([0-9]*\) .*/\1/p' "$work/seat$i.out" | tail -1)
            broken=$(sed -n 's/^share summary .* broken \([0-9]*\) .*/\1/p' "$work/seat$i.out" | tail -1)
            rebuilt=$(sed -n 's/^share summary .* rebuilt \([0-9]*\)$/\1/p' "$work/seat$i.out" | tail -1)
            echo "$label $i ${presented:-0} ${span:-0} ${unreadable:-0} ${broken:-0} ${rebuilt:-0}" >> "$work/frames"
        done
    }

    mkdir -p "$work/home1"
    : > "$work/commands"
    in_host 1 env HOME="$work/home1" QT_QPA_PLATFORM=offscreen "$root/scripts/xvfb-display.sh" -s 1920x1080x24 \
        bash -c 'echo "$DISPLAY" > "$6"; "$1" 40 3600 > "$2" & echo $! > "$7"; "$3" --address "$4" --password pw --seconds 3600 --rows 5 --columns 6 --commands "$5"' \
        painter "$painter" "$work/paint.out" "$central" "$HOST_SUBNET.1" "$work/commands" "$work/display" \
        "$work/painter.pid" > "$work/central.out" 2> /dev/null &
    wait_for "$work/central.out" "^chart [0-9a-f]{96}$" 60
    local done=0 n i
    for n in 1 10 30; do
        for i in $(seq $((done + 2)) $((n + 1))); do
            start_seat "$i"
            wait_for "$work/central.out" "^login [0-9] [0-9] from $HOST_SUBNET.$i\$" 120
        done
        done=$n
        sleep 2
        [ "$still_only" = still ] || measure "clean$n" "$n"
    done
    if [ "$still_only" != still ]; then
        for i in $(seq 2 31); do
            in_host "$i" sh -c "nft add table inet t && nft add chain inet t in '{ type filter hook input priority 0; }' \
                && nft add rule inet t in ip daddr 224.0.0.0/4 numgen random mod 100 '<' 1 drop"
        done
        measure "loss30" 30
        for i in $(seq 2 31); do in_host "$i" nft delete table inet t; done
    fi

    # A still desktop: the painter stops, the share goes on.
    kill -STOP "$(cat "$work/painter.pid")"
    echo share >> "$work/commands"
    wait_for "$work/central.out" "^share launched " 30
    wait_for "$work/seat2.out" "^share started 1 " 30
    sleep 4
    local c0 c1 k0 k1 s0 s1 w0 w1 v0 v1 t0 t1
    c0=$(ticks 1 central_node); k0=$(thread_ticks 1 share-capture); s0=$(ticks 2 seat_client)
    w0=$(wakes 1 central_node); v0=$(wakes 2 seat_client); t0=$(date +%s%N)
    threads 1 central_node > "$work/central.threads0"; threads 2 seat_client > "$work/seat.threads0"
    sleep "$window"
    threads 1 central_node > "$work/central.threads1"; threads 2 seat_client > "$work/seat.threads1"
    c1=$(ticks 1 central_node); k1=$(thread_ticks 1 share-capture); s1=$(ticks 2 seat_client)
    w1=$(wakes 1 central_node); v1=$(wakes 2 seat_client); t1=$(date +%s%N)
    echo "still $c0 $c1 $k0 $k1 $s0 $s1 $w0 $w1 $v0 $v1 $(awk -v a="$t0" -v b="$t1" 'BEGIN { print (b - a) / 1e9 }')" \
        > "$work/still"
    echo unshare >> "$work/commands"
    kill -CONT "$(cat "$work/painter.pid")"
    echo quit >> "$work/commands"
    sleep 2
    kill $(ip netns pids h1) 2>/dev/null || true
    for i in $(seq 2 31); do kill $(ip netns pids "h$i") 2>/dev/null || true; done
    wait 2>/dev/null || true
    echo "$hz" > "$work/hz"
}
source "$root/tests/e2e/e2e_common.sh"
export -f run_lan wait_for

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
"$root/scripts/lan.sh" -n 31 -- bash -c run_lan
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

hz=$(cat "$work/hz")
# Latency of one window: for every counter value painted inside it, the first time each seat
# showed it minus the time it was painted.
latency() {
    local from=$1 to=$2 seats=$3
    awk -v from="$from" -v to="$to" '
        FILENAME ~ /paint.out$/ { if ($3 >= from && $3 <= to) painted[$2] = $3; next }
        /^shown / { if (($2 in painted) && !((FILENAME, $2) in seen)) { seen[FILENAME, $2] = 1; print $3 - painted[$2] } }
    ' "$work/paint.out" $(for i in $(seq 2 $((seats + 1))); do echo "$work/seat$i.out"; done) | sort -n > "$work/lat"
    local n
    n=$(wc -l < "$work/lat")
    if [ "$n" -eq 0 ]; then echo "- -"; return; fi
    echo "$(sed -n "$(( (n + 1) / 2 ))p" "$work/lat") $(sed -n "$(( (n * 95 + 99) / 100 ))p" "$work/lat")"
}

# Distinct pictures a second the seats showed in one window: the mean over the seats and the lowest.
pictures() {
    local from=$1 to=$2 seats=$3 i
    for i in $(seq 2 $((seats + 1))); do
        awk -v from="$from" -v to="$to" '/^shown / && $3 >= from && $3 <= to { n++ } END { print n + 0 }' "$work/seat$i.out"
    done | awk -v s="$(awk -v a="$from" -v b="$to" 'BEGIN { print (b - a) / 1000 }')" \
        '{ sum += $1; if (NR == 1 || $1 < low) low = $1 } END { if (NR == 0 || s <= 0) print "- -"; else printf "%.1f %.1f\n", sum / NR / s, low / s }'
}

printf "%-24s %6s %12s %14s %7s %8s %8s %8s %8s %12s %9s %9s\n" "run" "seats" "egress kB/s" "unicast kB/s" "ratio" \
    "p50 ms" "p95 ms" "pics/s" "lowest" "whole %" "central %" "seat %"
one_seat_egress=
while read -r label seats from to x0 x1 c0 c1 s0 s1 seconds; do
    egress=$(awk -v a="$x0" -v b="$x1" -v s="$seconds" 'BEGIN { printf "%.0f", (b - a) / s / 1000 }')
    read -r _ _ u0 u1 us < <(grep "^$label $seats " "$work/unicast")
    anchor=$(awk -v a="$u0" -v b="$u1" -v s="$us" 'BEGIN { printf "%.0f", (b - a) / s / 1000 }')
    [ "$label" = "clean1" ] && one_seat_egress=$egress
    ratio=$(awk -v e="$egress" -v o="${one_seat_egress:-$egress}" 'BEGIN { printf "%.2f", e / o }')
    read -r p50 p95 < <(latency "$from" "$to" "$seats")
    read -r pics lowest < <(pictures "$from" "$to" "$seats")
    whole=$(awk -v l="$label" '$1 == l { p += $3 - $5; s += $4 }
        END { if (s > 0) printf "%.3f", 100 * p / s; else print "-" }' "$work/frames")
    central_cpu=$(awk -v a="$c0" -v b="$c1" -v s="$seconds" -v hz="$hz" 'BEGIN { printf "%.1f", 100 * (b - a) / hz / s }')
    seat_cpu=$(awk -v a="$s0" -v b="$s1" -v s="$seconds" -v hz="$hz" 'BEGIN { printf "%.1f", 100 * (b - a) / hz / s }')
    printf "%-24s %6s %12s %14s %7s %8s %8s %8s %8s %12s %9s %9s\n" "$label" "$seats" "$egress" "$anchor" "$ratio" \
        "$p50" "$p95" "$pics" "$lowest" "$whole" "$central_cpu" "$seat_cpu"
done < <(cat "$work/windows" 2>/dev/null)
# Where the frames that were not whole went, summed over the seats of each run.
awk '{ gone[$1] += $4 - $3; torn[$1] += $5; broken[$1] += $6; rebuilt[$1] += $7; if (!($1 in order)) { order[$1] = ++n; name[n] = $1 } }
     END { for (i = 1; i <= n; ++i) { l = name[i]; printf "%s: frames never presented %d, torn %d, broken in the store %d, rebuilt from parity %d\n", l, gone[l], torn[l], broken[l], rebuilt[l] } }' \
    "$work/frames" 2>/dev/null || true
read -r _ c0 c1 k0 k1 s0 s1 w0 w1 v0 v1 seconds < "$work/still"
percent() { awk -v a="$1" -v b="$2" -v s="$seconds" -v hz="$hz" 'BEGIN { printf "%.1f", 100 * (b - a) / hz / s }'; }
per_second() { awk -v a="$1" -v b="$2" -v s="$seconds" 'BEGIN { printf "%.0f", (b - a) / s }'; }
printf "%-24s %6s %12s %14s %7s %8s %8s %8s %8s %12s %9s %9s\n" "still desktop" "30" "-" "-" "-" "-" "-" "-" "-" "-" \
    "$(percent "$c0" "$c1")" "$(percent "$s0" "$s1")"
echo "still desktop: capture thread $(awk -v a="$k0" -v b="$k1" -v s="$seconds" -v hz="$hz" 'BEGIN { printf "%.2f", 100 * (b - a) / hz / s }') % of a core;" \
    "wake-ups a second: central $(per_second "$w0" "$w1"), seat $(per_second "$v0" "$v1")"
# The threads that wake most in the still share, by name (threads of one name summed).
by_thread() {
    awk -v s="$seconds" -v hz="$hz" 'FNR == NR { w[$1] = $2; c[$1] = $3; next }
        { n = $4; wake[n] += $2 - w[$1]; cpu[n] += $3 - c[$1]; count[n]++ }
        END { for (n in wake) printf "%8.0f %7.2f %3d %s\n", wake[n] / s, 100 * cpu[n] / hz / s, count[n], n }' "$1" "$2" \
        | sort -rn | head -12
}
# The whole process against its threads that lived through the window: the rest is the time of
# threads that ended in it or came and went between the two looks.
awk -v s="$seconds" -v hz="$hz" -v whole="$(percent "$c0" "$c1")" 'FNR == NR { c[$1] = $3; seen[$1] = 1; next }
    ($1 in seen) { live += $3 - c[$1]; delete seen[$1]; next } { started++ }
    END { ended = 0; for (t in seen) ended++
          printf "still desktop: the central %s %% of a core, its threads alive through the window %.1f %%; threads started %d, ended %d in it\n", whole, 100 * live / hz / s, started, ended }' \
    "$work/central.threads0" "$work/central.threads1"
echo "still desktop, the central's threads: wake-ups a second, % of a core, threads, name"
by_thread "$work/central.threads0" "$work/central.threads1"
echo "still desktop, a seat's threads: wake-ups a second, % of a core, threads, name"
by_thread "$work/seat.threads0" "$work/seat.threads1"
echo "egress ratio: the share's egress against one seat's; unicast kB/s: the same desktop as one stream per seat"
echo "pics/s: distinct pictures a second a seat showed (mean of the seats; lowest: the seat that showed fewest)"
echo "whole %: frames handed to the seats' decoders whole, of all frames between each seat's first and last"
echo "load average before: $load_before, after: $load_after ($(nproc) cores, shared with other work)"
