#!/bin/bash
# One file to many seats on a private test LAN (scripts/lan.sh): the central in h1, SEATS seats in
# h2.., every seat dropping LOSS % of the multicast datagrams it receives (nftables), the central's
# uplink shaped to 1 Gbit/s (tc tbf on its eth0). In one run, the same file goes out
#   - as a file distribution round of the program (central_node and seat_client, the program's
#     own composition, driven through the distribution page's calls),
#   - as one TCP copy per seat, all at once (a plain socket copy, python3 sendfile),
#   - with udp-sender / udp-receiver (Debian package udpcast),
#   - with uftp / uftpd (Debian package uftp),
# and one table gives for each: completion time, CPU seconds (user + system of every process of the
# method on the central and the seats, from the first byte sent to the last seat done), and the
# bytes the central put on its link per file byte (tx bytes of the central's eth0; repairs between
# seats do not pass it). Every copy is checked with sha256sum.
#   usage: bench/bench_distribution.sh PATH/TO/central_node PATH/TO/seat_client [MB] [SEATS] [LOSS]
# Build central_node and seat_client in Release (cmake --build build/release --target
# bench_distribution). Needs root; installs udpcast and uftp when missing (bench/packages.txt).
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
mb=${3:-100}
seats=${4:-20}
loss=${5:-1}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

# BENCH_METHODS picks some of: program tcp udpcast uftp (all by default).
methods=${BENCH_METHODS:-program tcp udpcast uftp}
# The comparison tools are needed by this benchmark only, and only for the methods it runs.
missing=()
while read -r p; do
    [ -n "$p" ] || continue
    [[ " $methods " == *" $p "* ]] || continue
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" = "install ok installed" ] || missing+=("$p")
done < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$here/packages.txt" | grep -v '^$')
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

work=$(mktemp -d)
need=$(( (mb * (seats + 2)) * 1024 ))
avail=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$avail" -lt "$need" ]; then
    echo "bench_distribution: needs $((need / 1024)) MB free in $work, has $((avail / 1024)) MB" >&2
    rm -rf "$work"
    exit 1
fi
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export central seat mb seats loss root work methods

run_lan() {
    set -euo pipefail
    local i h last=$((seats + 1))
    mkdir -p "$work/src"
    head -c $((mb * 1024 * 1024)) /dev/urandom > "$work/src/file.bin"
    sha=$(sha256sum "$work/src/file.bin" | cut -d' ' -f1)
    in_host 1 tc qdisc add dev eth0 root tbf rate 1gbit burst 256k latency 50ms
    for h in $(seq 2 "$last"); do
        in_host "$h" sh -c "nft add table inet t && nft add chain inet t in '{ type filter hook input priority 0; }' \
            && nft add rule inet t in ip daddr 224.0.0.0/4 numgen random mod 100 '<' $loss drop"
    done
    # CPU ticks of the children this shell has waited for (the tools, started and ended here)...
    waited() { # into the variable named $1 (times must run in this shell, not in a subshell)
        times > "$work/times.txt"
        printf -v "$1" "%d" "$(tail -1 "$work/times.txt" | awk -v hz="$(getconf CLK_TCK)" '{ split($1, u, /[ms]/);
            split($2, s, /[ms]/); printf "%d", (u[1] * 60 + u[2] + s[1] * 60 + s[2]) * hz }')"
    }
    # ... and of the program's processes, which run before and after the round.
    running() {
        local h p total=0
        for h in $(seq 1 "$last"); do
            for p in $(ip netns pids "h$h"); do
                total=$((total + $(awk '{ print $14 + $15 }' "/proc/$p/stat" 2>/dev/null || echo 0)))
            done
        done
        echo $total
    }
    tx() { in_host 1 cat /sys/class/net/eth0/statistics/tx_bytes; }
    # The bytes every host has sent, one per line (h1 first), so that repairs between seats show.
    all_tx() {
        local h
        for h in $(seq 1 "$last"); do
            echo "h$h $(in_host "$h" cat /sys/class/net/eth0/statistics/tx_bytes)"
        done
    }
    hz=$(getconf CLK_TCK)
    row() { # name ms cpu-ticks tx-bytes ok
        awk -v n="$1" -v ms="$2" -v c="$3" -v hz="$hz" -v b="$4" -v f="$((mb * 1024 * 1024))" -v ok="$5" \
            'BEGIN { printf "%-28s %9.2f %10.1f %12.3f %6s\n", n, ms / 1000, c / hz, b / f, ok }' >> "$work/table"
    }
    now_ms() { date +%s%3N; }
    wanted() { [[ " $methods " == *" $1 "* ]]; }
    wait_for() {
        local file=$1 pattern=$2 seconds=$3 k
        for k in $(seq $((seconds * 20))); do
            grep -qE -- "$pattern" "$file" 2>/dev/null && return 0
            sleep 0.05
        done
        echo "timed out waiting for '$pattern' in $file" >&2
        return 1
    }
    checked() { # every seat's copy has the file's digest
        local n=0 f
        for f in "$@"; do
            [ -f "$f" ] && [ "$(sha256sum "$f" | cut -d' ' -f1)" = "$sha" ] && n=$((n + 1))
        done
        [ $n = "$seats" ] && echo "yes" || echo "$n/$seats"
    }

    if wanted program; then
    # The program's distribution round.
    : > "$work/commands"
    mkdir -p "$work/home1"
    in_host 1 env HOME="$work/home1" QT_QPA_PLATFORM=offscreen "$central" --address "$HOST_SUBNET.1" --password pw \
        --seconds 900 --rows 4 --columns $(((seats + 3) / 4)) --commands "$work/commands" \
        > "$work/central.out" 2> "$work/central.err" &
    local central_pid=$!
    wait_for "$work/central.out" "^store " 30
    wait_for "$work/central.out" "^chart [0-9a-f]{96}$" 30
    for h in $(seq 2 "$last"); do
        mkdir -p "$work/home$h"
        in_host "$h" env HOME="$work/home$h" QT_QPA_PLATFORM=offscreen "$seat" --password pw --seconds 880 \
            > "$work/seat$h.out" 2> "$work/seat$h.err" &
    done
    for h in $(seq 2 "$last"); do
        wait_for "$work/central.out" "^login [0-9]+ [0-9]+ from $HOST_SUBNET.$h$" 90
        wait_for "$work/seat$h.out" "^compensation port [0-9]+$" 30
    done
    # The file is hashed when it is added: add it once beforehand so the page cache holds it.
    cat "$work/src/file.bin" > /dev/null
    sleep 1
    local c0 b0 t0 c1 b1 t1
    # The per-host counters first: reading them takes a moment in every namespace, which is no
    # part of the round (the other methods' clocks start right before their first command too).
    all_tx > "$work/tx0.txt"
    c0=$(running); b0=$(tx); t0=$(now_ms)
    echo "round $work/src/file.bin" >> "$work/commands"
    wait_for "$work/central.out" "^round end " 600
    t1=$(now_ms); c1=$(running); b1=$(tx)
    all_tx > "$work/tx1.txt"
    local files=()
    for h in $(seq 2 "$last"); do
        files+=("$(sed -n 's/^file [0-9]* complete //p' "$work/seat$h.out" | tail -1)")
    done
    row "program (multicast + peers)" $((t1 - t0)) $((c1 - c0)) $((b1 - b0)) "$(checked "${files[@]}")"
    grep -E "^(stage|completed [1-9]|round end|result|outcome)" "$work/central.out" > "$work/program.txt" || true
    for h in $(seq 2 "$last"); do
        # What the multicast brought, and what the seat itself lost beyond the network's loss:
        # the kernel's drops at its full socket buffer and the drops of its full piece queue.
        awk -v h="$h" '$1 == "onReport" { n = $5 }
            /multicast drops queue/ { for (i = 1; i < NF; ++i) { if ($i == "queue") q = $(i + 1); if ($i == "kernel") k = $(i + 1) } }
            END { print "h" h " multicast pieces " n + 0 " queue drops " q + 0 " kernel drops " (k == "" ? "?" : k) }' \
            "$work/seat$h.err"
    done >> "$work/program.txt"
    # The digest of every seat's copy, beside the file's own.
    echo "file sha256 $sha" >> "$work/program.txt"
    for h in $(seq 2 "$last"); do
        f=${files[$((h - 2))]}
        echo "h$h sha256 $([ -f "$f" ] && sha256sum "$f" | cut -d' ' -f1 || echo missing)"
    done >> "$work/program.txt"
    # Bytes each host sent during the round, per file byte.
    paste -d' ' "$work/tx0.txt" "$work/tx1.txt" | awk -v f="$((mb * 1024 * 1024))" \
        '{ printf "%s sent %.3f bytes per file byte\n", $1, ($4 - $2) / f }' >> "$work/program.txt"
    echo "quit" >> "$work/commands"
    wait "$central_pid" 2>/dev/null || true
    for h in $(seq 2 "$last"); do
        kill $(ip netns pids "h$h") 2>/dev/null || true
    done
    sleep 1
    # Twenty copies of the file: the disk is shared, each method's copies go before the next.
    rm -rf "$work"/home*

    fi
    if wanted tcp; then
    # One TCP copy per seat, all at once.
    cat > "$work/tcp.py" <<'PY'
import os, socket, sys, threading
mode = sys.argv[1]
if mode == "serve":
    path, count = sys.argv[2], int(sys.argv[3])
    s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("0.0.0.0", 27001)); s.listen(64)
    print("listening", flush=True)
    def send(c):
        with open(path, "rb") as f:
            c.sendfile(f)
        c.close()
    threads = []
    for _ in range(count):
        c, _ = s.accept()
        t = threading.Thread(target=send, args=(c,)); t.start(); threads.append(t)
    for t in threads: t.join()
else:
    host, out = sys.argv[2], sys.argv[3]
    c = socket.create_connection((host, 27001))
    with open(out, "wb") as f:
        while True:
            b = c.recv(1 << 20)
            if not b: break
            f.write(b)
PY
    in_host 1 python3 "$work/tcp.py" serve "$work/src/file.bin" "$seats" > "$work/tcp.out" &
    local server=$!
    wait_for "$work/tcp.out" "^listening" 10
    waited c0; b0=$(tx); t0=$(now_ms)
    local pids=()
    for h in $(seq 2 "$last"); do
        in_host "$h" python3 "$work/tcp.py" fetch "$HOST_SUBNET.1" "$work/tcp$h.bin" &
        pids+=($!)
    done
    wait "${pids[@]}" "$server"
    t1=$(now_ms); waited c1; b1=$(tx)
    files=(); for h in $(seq 2 "$last"); do files+=("$work/tcp$h.bin"); done
    row "TCP copy per seat" $((t1 - t0)) $((c1 - c0)) $((b1 - b0)) "$(checked "${files[@]}")"
    rm -f "${files[@]}"

    fi
    if wanted udpcast; then
    # udpcast: the sender waits for every receiver, which ask to join as they start (the
    # rendezvous goes to 224.0.0.1: the hosts have no route for a broadcast).
    waited c0; b0=$(tx); t0=$(now_ms)
    in_host 1 udp-sender --interface eth0 --nokbd --mcast-rdv-address 224.0.0.1 --min-receivers "$seats" \
        --max-wait 30 --full-duplex --file "$work/src/file.bin" > "$work/udpcast-sender.log" 2>&1 &
    local sender=$!
    sleep 0.2
    pids=()
    for h in $(seq 2 "$last"); do
        in_host "$h" udp-receiver --interface eth0 --nokbd --mcast-rdv-address 224.0.0.1 --file "$work/udpcast$h.bin" \
            > "$work/udpcast$h.log" 2>&1 &
        pids+=($!)
    done
    wait "$sender" || true
    t1=$(now_ms); b1=$(tx)
    # A receiver the sender never took would wait for ever.
    for h in $(seq 2 "$last"); do
        timeout 10 tail --pid="${pids[$((h - 2))]}" -f /dev/null || kill $(ip netns pids "h$h") 2>/dev/null || true
    done
    wait "${pids[@]}" 2>/dev/null || true
    waited c1
    files=(); for h in $(seq 2 "$last"); do files+=("$work/udpcast$h.bin"); done
    row "udp-sender / udp-receiver" $((t1 - t0)) $((c1 - c0)) $((b1 - b0)) "$(checked "${files[@]}")"
    rm -f "${files[@]}"

    fi
    if wanted uftp; then
    # uftp: a daemon per seat, one closed-group session (the seats named by their ids, as a teacher
    # would set it up for a class) at the rate of the link.
    pids=(); group=()
    for h in $(seq 2 "$last"); do
        mkdir -p "$work/uftp$h"
        in_host "$h" uftpd -d -I eth0 -U "$(printf '0x%08x' "$h")" -D "$work/uftp$h" > "$work/uftpd$h.log" 2>&1 &
        pids+=($!); group+=("$(printf '0x%08x' "$h")")
    done
    sleep 1
    waited c0; b0=$(tx); t0=$(now_ms)
    in_host 1 uftp -I eth0 -R 1000000 -H "$(IFS=,; echo "${group[*]}")" "$work/src/file.bin" > "$work/uftp.log" 2>&1 || true
    t1=$(now_ms); b1=$(tx)
    for h in $(seq 2 "$last"); do
        kill $(ip netns pids "h$h") 2>/dev/null || true
    done
    wait "${pids[@]}" 2>/dev/null || true
    waited c1
    files=(); for h in $(seq 2 "$last"); do files+=("$(find "$work/uftp$h" -type f -name file.bin | head -1)"); done
    row "uftp / uftpd" $((t1 - t0)) $((c1 - c0)) $((b1 - b0)) "$(checked "${files[@]}")"
    rm -rf "$work"/uftp[0-9]*
    fi
}
export -f run_lan

"$root/scripts/lan.sh" -n $((seats + 1)) -- bash -c run_lan
echo "$mb MB to $seats seats, $loss % multicast loss on each, central uplink tbf 1 Gbit/s, $(nproc) cores"
printf "%-28s %9s %10s %12s %6s\n" "method" "time s" "CPU s" "tx/file B" "sha ok"
cat "$work/table"
echo "--- program round"
cat "$work/program.txt" 2>/dev/null || true
