#!/bin/bash
# Many centrals starting at once: ROUNDS rounds of N central_node instances started together on a
# private LAN (each host with its own HOME and its own Xvfb display, the result views shown in
# windows as the lesson test does), on a loaded machine. A start stalls when it does not report
# its file host ("files") within LIMIT seconds. Prints, per round and in total, starts, stalls,
# starts whose GUI-thread watchdog reported a wait (every thread's stack), and the median and
# longest time to "files"; the logs of stalled and watched starts are kept under the output folder.
#   usage: bench/bench_parallel_start.sh PATH/TO/central_node [N] [ROUNDS] [LIMIT] [OUT]
set -euo pipefail
central=$(readlink -f "$1")
n=${2:-10}
rounds=${3:-10}
limit=${4:-60}
out=$(readlink -f "${5:-$(mktemp -d -t parallel-start.XXXXXX)}")
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"

run_round() {
    local i
    for i in $(seq 1 "$HOST_COUNT"); do
        mkdir -p "$work/home$i" "$work/shots$i"
        in_host "$i" env HOME="$work/home$i" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
            "$root/scripts/xvfb-display.sh" "$central" --address "$HOST_SUBNET.$i" --password pw \
            --seconds "$((limit + 5))" --shots "$work/shots$i" > "$work/out$i" 2> "$work/err$i" &
        echo "$(date +%s%3N)" > "$work/t$i"
    done
    local deadline=$(( $(date +%s) + limit )) pending=1
    while [ "$(date +%s)" -lt "$deadline" ]; do
        pending=0
        for i in $(seq 1 "$HOST_COUNT"); do
            if [ ! -e "$work/served$i" ]; then
                if grep -q "^files " "$work/out$i" 2>/dev/null; then
                    echo $(( $(date +%s%3N) - $(cat "$work/t$i") )) > "$work/served$i"
                else
                    pending=1
                fi
            fi
        done
        [ $pending = 0 ] && break
        sleep 0.1
    done
    # Leave the watchdog time to print the stacks of a stalled one before it is ended.
    [ $pending = 0 ] || sleep 20
    for i in $(seq 1 "$HOST_COUNT"); do
        kill $(ip netns pids "h$i") 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
export -f run_round
export central root limit

total=0 stalls=0 watched=0
all_times=()
printf '%-6s %6s %6s %9s %10s %10s\n' round starts stalls watchdog median_ms max_ms
for r in $(seq 1 "$rounds"); do
    work=$(mktemp -d)
    export work
    "$root/scripts/lan.sh" -n "$n" -s 10.98.0 -- bash -c run_round || true
    times=()
    s=0 w=0
    for i in $(seq 1 "$n"); do
        if [ -s "$work/served$i" ]; then
            times+=("$(cat "$work/served$i")")
        else
            s=$((s + 1))
            cp "$work/err$i" "$out/stall-r$r-h$i.err" 2>/dev/null || true
            cp "$work/out$i" "$out/stall-r$r-h$i.out" 2>/dev/null || true
        fi
        if grep -q "^watchdog: GUI thread stalled" "$work/err$i" 2>/dev/null; then
            w=$((w + 1))
            cp "$work/err$i" "$out/watchdog-r$r-h$i.err"
        fi
    done
    watched=$((watched + w))
    total=$((total + n))
    stalls=$((stalls + s))
    all_times+=("${times[@]}")
    if [ ${#times[@]} -gt 0 ]; then
        sorted=($(printf '%s\n' "${times[@]}" | sort -n))
        printf '%-6s %6s %6s %9s %10s %10s\n' "$r" "$n" "$s" "$w" "${sorted[$(( ${#sorted[@]} / 2 ))]}" "${sorted[-1]}"
    else
        printf '%-6s %6s %6s %9s %10s %10s\n' "$r" "$n" "$s" "$w" - -
    fi
    rm -rf "$work"
done
if [ ${#all_times[@]} -gt 0 ]; then
    sorted=($(printf '%s\n' "${all_times[@]}" | sort -n))
    printf '%-6s %6s %6s %9s %10s %10s\n' all "$total" "$stalls" "$watched" "${sorted[$(( ${#sorted[@]} / 2 ))]}" "${sorted[-1]}"
fi
echo "load $(cut -d' ' -f1-3 /proc/loadavg); stalled starts' logs in $out"
