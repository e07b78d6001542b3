#!/bin/bash
# File distribution across thirteen hosts of a private test LAN: the program's composition runs the
# central in h1 (central_node, a 3 x 4 team) and twelve seats in h2..h13 (seat_client, each with
# its own HOME); every seat drops 2 % of the datagrams on the distribution port (nftables). The
# teacher drives the distribution page through central_node's command file:
#   1. twelve seats, files of 1 MB, BIG MB and 1281 bytes: the round goes 1, 2, 3, 0 and ends by
#      itself, every seat gets command 70 with kind 5, every received file passes sha256sum;
#   2. nine selected seats and a new file: nothing is multicast (1 straight to 3), the seats get
#      the file by compensation;
#   3. every seat and a new file: multicast, then compensation; the central serves ten seats at
#      a time, so the last seats to ask are served by the first seat that completes; that seat is
#      killed while it serves (the seats' uplinks are shaped to 4 Mbit/s for this round, so a
#      repair between seats lasts long enough), and its clients are sent to other peers (unless they
#      had everything before the kill) and still complete.
#   usage: tests/e2e/file_distribution.sh PATH/TO/central_node PATH/TO/seat_client [BIG_MB]
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
big_mb=${3:-${E2E_DIST_BIG_MB:-32}}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
seats=12
lossy_port=26789
subnet=10.99.0

source "$root/tests/e2e/e2e_common.sh"
count_of() { grep -cE -- "$2" "$1" 2>/dev/null || true; }
now_ms() { date +%s%3N; }

run_lan() {
    local i
    mkdir -p "$work/src"
    head -c $((1024 * 1024)) /dev/urandom > "$work/src/one.bin"
    head -c $((big_mb * 1024 * 1024)) /dev/urandom > "$work/src/big.bin"
    head -c 1281 /dev/urandom > "$work/src/odd.bin"
    head -c $((24 * 1024 * 1024)) /dev/urandom > "$work/src/repair.bin"
    head -c $((24 * 1024 * 1024)) /dev/urandom > "$work/src/kill.bin"
    : > "$work/commands"
    for i in $(seq 2 $((seats + 1))); do
        in_host "$i" sh -c "nft add table inet t && nft add chain inet t in '{ type filter hook input priority 0; }' \
            && nft add rule inet t in udp dport $lossy_port numgen random mod 100 '<' 2 drop" || return 1
    done
    mkdir -p "$work/home1"
    in_host 1 env HOME="$work/home1" "$central" --address "$HOST_SUBNET.1" --password "pw" --seconds 600 \
        --rows 3 --columns 4 --commands "$work/commands" > "$work/central.out" 2> "$work/central.err" &
    local central_pid=$!
    wait_for "$work/central.out" "^store " 30 || return 1
    local store
    store=$(sed -n 's/^store //p' "$work/central.out")
    wait_for "$work/central.out" "^chart [0-9a-f]{96}$" 30 || return 1
    for i in $(seq 2 $((seats + 1))); do
        mkdir -p "$work/home$i"
        in_host "$i" env HOME="$work/home$i" "$seat" --store "$store" --password "pw" --seconds 590 \
            > "$work/seat$i.out" 2> "$work/seat$i.err" &
    done
    # Each takes a free seat; the positions are read from the central's login lines.
    for i in $(seq 2 $((seats + 1))); do
        wait_for "$work/central.out" "^login [0-9]+ [0-9]+ from $HOST_SUBNET.$i$" 60 || return 1
    done
    for i in $(seq 2 $((seats + 1))); do
        wait_for "$work/seat$i.out" "^compensation port [0-9]+$" 20 || return 1
    done

    # 1. Twelve seats, three files.
    local t0
    t0=$(now_ms)
    echo "round $work/src/one.bin $work/src/big.bin $work/src/odd.bin" >> "$work/commands"
    wait_for "$work/central.out" "^round end " 240 || return 1
    echo "phase1 $(( $(now_ms) - t0 )) ms" | tee -a "$work/times"
    for i in $(seq 2 $((seats + 1))); do
        wait_for "$work/seat$i.out" "^finish 5$" 20 || return 1
    done

    # 2. Nine selected seats (the first nine positions), one new file.
    echo "select 1,1 1,2 1,3 1,4 2,1 2,2 2,3 2,4 3,1" >> "$work/commands"
    wait_for "$work/central.out" "^selected 9$" 10 || return 1
    t0=$(now_ms)
    echo "round $work/src/repair.bin" >> "$work/commands"
    local ends=0
    for i in $(seq 1800); do
        ends=$(count_of "$work/central.out" "^round end ")
        [ "$ends" -ge 2 ] && break
        sleep 0.1
    done
    [ "$ends" -ge 2 ] || { echo "FAIL the nine-seat round did not end"; return 1; }
    echo "phase2 $(( $(now_ms) - t0 )) ms" | tee -a "$work/times"

    # 3. Every seat, a new file; the first seat named another's peer is killed as it serves.
    # Peers serve from what they hold, so the killed seat is often still incomplete: the teacher
    # counts seats that go away as done, or the round would wait out their five minutes.
    echo "select" >> "$work/commands"
    wait_for "$work/central.out" "^selected 0$" 10 || return 1
    echo "offline-done" >> "$work/commands"
    wait_for "$work/central.out" "^offline done 1$" 10 || return 1
    t0=$(now_ms)
    # Where each seat's log stands before the round: only peers named in this round count. The
    # seats' uplinks are shaped to a slow LAN's, so that a repair between two seats lasts long
    # enough to be cut by the kill (on a virtual link it is over in a few milliseconds).
    local -a before
    for h in $(seq 2 $((seats + 1))); do
        before[$h]=$(wc -l < "$work/seat$h.out")
        in_host "$h" tc qdisc add dev eth0 root tbf rate 4mbit burst 16kb latency 2s || return 1
    done
    echo "round $work/src/kill.bin" >> "$work/commands"
    local killed="" client="" h p port
    for i in $(seq 6000); do
        for h in $(seq 2 $((seats + 1))); do
            # A seat the central named as this seat's peer (not the central's own service).
            for port in $(tail -n +"$((before[h] + 1))" "$work/seat$h.out" | sed -n 's/^peer \([0-9]*\)$/\1/p'); do
                p=$(grep -lxE "compensation port $port" "$work"/seat*.out 2>/dev/null | head -1)
                p=${p##*/seat}; p=${p%.out}
                [ -n "$p" ] && [ "$p" != "$h" ] || continue
                killed=$p client=$h
                break
            done
            [ -n "$killed" ] && break
        done
        [ -n "$killed" ] && break
        [ "$(count_of "$work/central.out" "^round end ")" -ge 3 ] && break
        sleep 0.02
    done
    if [ -n "$killed" ]; then
        echo "killed $killed serving $client peers-before $(count_of "$work/seat$client.out" "^peer ")" >> "$work/times"
        # What the dead seat's kernel still holds for its clients (the sockets' buffers, the shaped
        # queue) must not reach them after the kill: the other seats stop hearing it first.
        for h in $(seq 2 $((seats + 1))); do
            [ "$h" = "$killed" ] || in_host "$h" nft add rule inet t in ip saddr "$HOST_SUBNET.$killed" drop || true
        done
        kill -9 $(ip netns pids "h$killed") 2>/dev/null || true
    else
        echo "killed none" >> "$work/times"
    fi
    for i in $(seq 1800); do
        [ "$(count_of "$work/central.out" "^round end ")" -ge 3 ] && break
        sleep 0.1
    done
    echo "phase3 $(( $(now_ms) - t0 )) ms" | tee -a "$work/times"
    echo "leave" >> "$work/commands"
    sleep 1
    echo "quit" >> "$work/commands"
    wait "$central_pid" 2>/dev/null || true
    for h in $(seq 2 $((seats + 1))); do
        kill $(ip netns pids "h$h") 2>/dev/null || true
    done
    wait 2>/dev/null || true
    [ "$(count_of "$work/central.out" "^round end ")" -ge 3 ]
}
export -f run_lan wait_for count_of now_ms
export central seat work root seats big_mb lossy_port

status=0
started=$(date +%s)
"$root/scripts/lan.sh" -n $((seats + 1)) -- bash -c run_lan || status=1
echo "total $(( $(date +%s) - started )) s" >> "$work/times"

# The central's identity of each source file of a round (the Nth "round begin" block).
ident_of() { awk -v n="$1" -v f="$2" '/^round begin /{ r++ } r == n && $1 == "file" && $4 == f { print $2 }' "$work/central.out"; }
sha_of() { sha256sum "$1" | cut -d' ' -f1; }
# Every complete file a seat reported for an identity matches the source.
seat_file_ok() {
    local h=$1 id=$2 src=$3 path
    path=$(sed -n "s/^file $id complete //p" "$work/seat$h.out" | tail -1)
    [ -n "$path" ] && [ -f "$path" ] && [ "$(sha_of "$path")" = "$(sha_of "$src")" ]
}
block() { awk -v n="$1" '/^round begin /{ r++ } r == n' "$work/central.out"; }

# 1.
one=$(ident_of 1 "$work/src/one.bin"); big=$(ident_of 1 "$work/src/big.bin"); odd=$(ident_of 1 "$work/src/odd.bin")
check "round 1 began with three files for twelve seats" 'block 1 | grep -q "^round begin targets 12 files 3 "'
check "round 1 went through stages 1, 2, 3, 0" \
    '[ "$(block 1 | sed -n "s/^stage \([0-9]\) .*/\1/p" | tr -d "\n")" = "1230" ]'
check "round 1 ended by itself with every seat complete" 'block 1 | grep -q "^round end [0-9]* completed 12/12$"'
check "round 1 multicast every file (none skipped)" \
    '[ "$(block 1 | grep -cE "^result [0-9]+ skipped 0 multicast [0-9]+ complete 12 failed 0$")" = 3 ]'
check "round 1: no seat failed or away for any file" \
    '[ "$(block 1 | grep -cE "^outcome [0-9]+ complete 12 failed 0 offline 0$")" = 3 ]'
pieces=$(( (big_mb * 1024 * 1024 + 1279) / 1280 ))
for h in $(seq 2 $((seats + 1))); do
    # The last answer to an ask about the big file: what the multicast brought, less the losses.
    got=$(awk -v id="$big" '$1 == "onReport" && $6 == id { n = $5 } END { print n + 0 }' "$work/seat$h.err")
    # (How much arrives depends on how fast the seats drain their queues; the rest is repaired.)
    check "seat h$h got part of the big file by multicast ($got of $pieces)" '[ "$got" -gt 0 ] && [ "$got" -lt "$pieces" ]'
    echo "seat h$h multicast $got of $pieces" >> "$work/times"
    check "seat h$h saw stages 1 2 3 0 in round 1" \
        '[ "$(sed -n "s/^stage //p" "$work/seat$h.out" | head -4 | tr -d "\n")" = "1230" ]'
    check "seat h$h got command 70 with kind 5" 'has seat$h.out "^finish 5$"'
    for f in one big odd; do
        check "seat h$h holds $f.bin (sha256)" 'seat_file_ok $h "${!f}" "$work/src/$f.bin"'
    done
done
# 2.
rep2=$(ident_of 2 "$work/src/repair.bin")
check "round 2 had nine targets" 'block 2 | grep -q "^round begin targets 9 files 1 "'
check "round 2 skipped the multicast: stages 1, 3, 0" \
    '[ "$(block 2 | sed -n "s/^stage \([0-9]\) .*/\1/p" | tr -d "\n")" = "130" ]'
check "round 2: file skipped, nine seats complete" 'block 2 | grep -qE "^result $rep2 skipped 1 multicast 0 complete 9 failed 0$"'
nine=0
for h in $(seq 2 $((seats + 1))); do
    seat_file_ok $h "$rep2" "$work/src/repair.bin" && nine=$((nine + 1))
done
check "nine seats hold the round-2 file (sha256), got $nine" '[ $nine -ge 9 ]'
# 3.
kil=$(ident_of 3 "$work/src/kill.bin")
killed=$(sed -n 's/^killed \([0-9]*\) serving \([0-9]*\) .*/\1/p' "$work/times")
client=$(sed -n 's/^killed \([0-9]*\) serving \([0-9]*\) .*/\2/p' "$work/times")
check "round 3 had twelve targets and went through stages 1, 2, 3, 0" \
    'block 3 | grep -q "^round begin targets 12 files 1 " && [ "$(block 3 | sed -n "s/^stage \([0-9]\) .*/\1/p" | tr -d "\n")" = "1230" ]'
check "a seat was seen serving another and killed" '[ -n "$killed" ] && [ -n "$client" ]'
if [ -n "$killed" ]; then
    at=$(sed -n "s/^login \([0-9]*\) \([0-9]*\) from $subnet.$killed$/\1 \2/p" "$work/central.out" | head -1)
    check "the central saw the killed seat go offline in round 3" 'block 3 | grep -q "^offline $at$"'
    before=$(sed -n 's/.* peers-before \([0-9]*\)$/\1/p' "$work/times")
    # A fetch cut by the kill is planned again with another peer; the client may also have had all
    # of the file before the cut (a repair between seats lasts about a second even when shaped).
    if [ "$(count_of "$work/seat$client.out" "^peer ")" -gt "$before" ]; then
        echo "client h$client named another peer after the kill" >> "$work/times"
    else
        echo "client h$client had the whole file before the kill" >> "$work/times"
    fi
    check "the killed seat's client was named another peer, or had the whole file before the kill" \
        '[ "$(count_of "$work/seat$client.out" "^peer ")" -gt "$before" ] || seat_file_ok $client "$kil" "$work/src/kill.bin"'
fi
check "round 3 ended by itself with the killed seat counted offline" 'block 3 | grep -qE "^round end [0-9]+ completed 1[12]/12$"'
for h in $(seq 2 $((seats + 1))); do
    [ "$h" = "$killed" ] && continue
    check "seat h$h holds the round-3 file (sha256)" 'seat_file_ok $h "$kil" "$work/src/kill.bin"'
done
check "the central did not crash" '! grep -qE "ERROR: AddressSanitizer|runtime error" "$work/central.err"'
for h in $(seq 2 $((seats + 1))); do
    check "seat h$h did not crash" '! grep -qE "ERROR: AddressSanitizer|runtime error" "$work/seat$h.err"'
done

echo "--- times"
cat "$work/times" 2>/dev/null || true
echo "--- central.out"
grep -vE "^(chart|handsup|listening|files|store|database) " "$work/central.out" 2>/dev/null || true
if [ $status != 0 ]; then
    for f in central.err seat2.err; do
        echo "--- $f"
        tail -40 "$work/$f" 2>/dev/null || true
    done
    for h in $(seq 2 $((seats + 1))); do
        echo "--- seat$h.out"
        grep -E "^(stage|file|peer|finish|status)" "$work/seat$h.out" 2>/dev/null || true
    done
fi
[ $status = 0 ] && echo "file distribution: twelve seats at 2 % loss, three files multicast and repaired, nine seats by compensation only, a seat killed while serving and its clients moved to other peers"
exit $status
