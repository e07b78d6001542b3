#!/bin/bash
# A long share: the teacher's 1920 x 1080 desktop, where a painter changes a frame counter every
# 40 ms (tests/e2e/share_painter), shared for MINUTES with SEATS seats on a private test LAN
# (scripts/lan.sh), to see whether memory levels off and how the egress and the picture rate move
# over time. Every SAMPLE seconds one row: the central's and the first seat's resident memory (and
# its anonymous part, where a growing heap shows), the central's egress over the sample, the frames
# the central sent and the pictures it captured a second, the frame rate its controller runs at,
# and the distinct pictures a second the first seat showed. At the end the memory at the start of
# the share and every 5 minutes, and its rise a minute after the first 90 s.
#   usage: bench/bench_share_soak.sh PATH/TO/central_node PATH/TO/seat_client PATH/TO/share_painter
#          [MINUTES] [SEATS] [SAMPLE_SECONDS]
# Build them in Release (cmake --build build/release --target bench_share_soak). Needs root.
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
painter=$(readlink -f "$3")
minutes=${4:-30}
seats=${5:-1}
sample=${6:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export central seat painter minutes seats sample root work

run_lan() {
    set -euo pipefail
    pid_of() { # the process of host I named NAME (not the shells that started it)
        local pid
        for pid in $(ip netns pids "h$1"); do
            [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$2" ] && { echo "$pid"; return; }
        done
        echo 0
    }
    kb_of() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }
    last_of() { sed -n "$2" "$work/$1" | tail -1; }

    mkdir -p "$work/home1"
    : > "$work/commands"
    in_host 1 env HOME="$work/home1" QT_QPA_PLATFORM=offscreen "$root/scripts/xvfb-display.sh" -s 1920x1080x24 \
        bash -c '"$1" 40 100000 > "$2" & "$3" --address "$4" --password pw --seconds 100000 --rows 5 --columns 6 --commands "$5"' \
        painter "$painter" "$work/paint.out" "$central" "$HOST_SUBNET.1" "$work/commands" \
        > "$work/central.out" 2> /dev/null &
    wait_for "$work/central.out" "^chart [0-9a-f]{96}$" 60
    local i
    for i in $(seq 2 $((seats + 1))); do
        mkdir -p "$work/home$i"
        in_host "$i" env HOME="$work/home$i" QT_QPA_PLATFORM=offscreen "$seat" --password pw --seconds 100000 \
            --share-read > "$work/seat$i.out" 2> /dev/null &
        wait_for "$work/central.out" "^login [0-9] [0-9] from $HOST_SUBNET.$i\$" 120
    done
    sleep 2
    local cpid spid
    cpid=$(pid_of 1 central_node)
    spid=$(pid_of 2 seat_client)
    echo share >> "$work/commands"
    wait_for "$work/central.out" "^share launched " 30
    wait_for "$work/seat2.out" "^share started 1 " 30

    local start end t x0 x1 f0 f1 k0 k1 n0 n1 now
    start=$(date +%s)
    end=$((start + minutes * 60))
    x0=$(in_host 1 cat /sys/class/net/eth0/statistics/tx_bytes)
    f0=0; k0=0; n0=0
    while :; do
        now=$(date +%s)
        t=$((now - start))
        x1=$(in_host 1 cat /sys/class/net/eth0/statistics/tx_bytes)
        f1=$(last_of central.out 's/^share stats frames \([0-9]*\) .*/\1/p'); f1=${f1:-0}
        k1=$(last_of central.out 's/^share stats .* captured \([0-9]*\) .*/\1/p'); k1=${k1:-0}
        n1=$(grep -c '^shown ' "$work/seat2.out" || true)
        echo "$t $(kb_of "$cpid" VmRSS) $(kb_of "$cpid" RssAnon) $(kb_of "$spid" VmRSS) $(kb_of "$spid" RssAnon)" \
            "$x0 $x1 $f0 $f1 $k0 $k1 $n0 $n1 $(last_of central.out 's/^share stats .* fps \([0-9]*\) .*/\1/p')" \
            >> "$work/samples"
        x0=$x1; f0=$f1; k0=$k1; n0=$n1
        [ "$now" -ge "$end" ] && break
        sleep $((start + t + sample - $(date +%s) > 0 ? start + t + sample - $(date +%s) : 1))
    done
    echo unshare >> "$work/commands"
    wait_for "$work/central.out" "^share started 0 " 30 || true
    echo quit >> "$work/commands"
    sleep 2
    for i in $(seq 1 $((seats + 1))); do kill $(ip netns pids "h$i") 2>/dev/null || true; done
    wait 2>/dev/null || true
}
source "$root/tests/e2e/e2e_common.sh"
export -f run_lan wait_for

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
"$root/scripts/lan.sh" -n $((seats + 1)) -- bash -c run_lan
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# The first row only starts the counts: the rates are over the samples after it.
printf "%6s %11s %11s %9s %9s %11s %9s %10s %5s %9s\n" "t s" "central MB" "c. anon MB" "seat MB" "s. anon MB" \
    "egress kB/s" "frames/s" "captured/s" "fps" "shown/s"
awk 'NR > 1 { dt = $1 - t; if (dt <= 0) dt = 1
        printf "%6d %11.1f %11.1f %9.1f %9.1f %11.0f %9.1f %10.1f %5s %9.1f\n", $1, $2 / 1024, $3 / 1024, $4 / 1024,
            $5 / 1024, ($7 - $6) / dt / 1000, ($9 - $8) / dt, ($11 - $10) / dt, $14, ($13 - $12) / dt }
     { t = $1 }' "$work/samples"
echo "memory at the start of the share and every 5 minutes (MB: central, its anonymous part, seat, its anonymous part):"
awk -v step=300 '{ shown = 0; if ($1 >= next_at) { printf "  %5.1f min %8.1f %8.1f %8.1f %8.1f\n", $1 / 60, $2 / 1024, $3 / 1024, $4 / 1024, $5 / 1024; next_at += step; shown = 1 }
        last = $0 }
     END { split(last, f, " "); if (!shown) printf "  %5.1f min %8.1f %8.1f %8.1f %8.1f (end)\n", f[1] / 60, f[2] / 1024, f[3] / 1024, f[4] / 1024, f[5] / 1024 }' \
    "$work/samples"
awk '$1 >= 90 && !a { a = 1; t0 = $1; c0 = $2; s0 = $4 } { t1 = $1; c1 = $2; s1 = $4 }
     END { if (a && t1 > t0) printf "rise a minute after 90 s: central %.3f MB, seat %.3f MB\n", (c1 - c0) / 1024 / (t1 - t0) * 60, (s1 - s0) / 1024 / (t1 - t0) * 60 }' \
    "$work/samples"
echo "load average before: $load_before, after: $load_after ($(nproc) cores, shared with other work)"
