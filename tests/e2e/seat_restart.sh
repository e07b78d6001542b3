#!/bin/bash
# A seat killed during a distribution round and started again, on a private test LAN of two hosts:
# the program's composition runs the central in h1 (central_node, its link shaped to 40 Mbit/s so
# that the round lasts a few seconds) and one seat in h2 (seat_client). One seat is fewer than
# the driver multicasts to, so the seat fetches the whole file from the central. Once the seat
# holds 70 % of the file it is killed (SIGKILL) and started again on the same HOME; it logs in
# again, resumes from the pieces it saved, and completes. Counted: the pieces the restarted seat
# says it found on disk, and the bytes the central sent it over TCP after the restart (nftables
# counter on h2). The seat saves what it holds every 2 s, so the kill loses at most the pieces of
# the last save interval: the seat must find on disk all it held when killed but for 3 s of the
# link's 40 Mbit/s (the save timer may run late on a busy machine), and the link must carry no
# more than the pieces it still lacked and a tenth of the file. The received file matches the
# sent one.
#   usage: tests/e2e/seat_restart.sh PATH/TO/central_node PATH/TO/seat_client [MB]
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
mb=${3:-32}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
source "$root/tests/e2e/e2e_common.sh"

# Bytes counted by the TCP counter on h2 so far.
tcp_bytes() { in_host 2 nft list table inet count | sed -n 's/.*counter packets [0-9]* bytes \([0-9]*\).*/\1/p' | head -1; }

run_lan() {
    mkdir -p "$work/src" "$work/home1" "$work/home2"
    head -c $((mb * 1024 * 1024)) /dev/urandom > "$work/src/file.bin"
    : > "$work/commands"
    in_host 1 tc qdisc add dev eth0 root tbf rate 40mbit burst 64kb latency 50ms || return 1
    in_host 2 sh -c "nft add table inet count && nft add chain inet count in '{ type filter hook input priority 0; }' \
        && nft add rule inet count in ip saddr $HOST_SUBNET.1 meta l4proto tcp counter" || return 1
    in_host 1 env HOME="$work/home1" "$central" --address "$HOST_SUBNET.1" --password "pw" --seconds 200 \
        --rows 1 --columns 1 --commands "$work/commands" > "$work/central.out" 2> "$work/central.err" &
    local central_pid=$!
    wait_for "$work/central.out" "^store " 60 || return 1
    local store
    store=$(sed -n 's/^store //p' "$work/central.out")
    wait_for "$work/central.out" "^chart [0-9a-f]{96}$" 60 || return 1
    in_host 2 env HOME="$work/home2" "$seat" --store "$store" --password "pw" --seconds 180 \
        > "$work/seat.out" 2> "$work/seat.err" &
    local seat_pid=$!
    wait_for "$work/central.out" "^login 1 1 from $HOST_SUBNET.2$" 60 || return 1
    wait_for "$work/seat.out" "^compensation port [0-9]+$" 30 || return 1

    # The seat is killed and started again mid-round: the teacher has the round wait for seats
    # that go away (the page counts them as done unless its offline switch is off).
    echo "offline-done off" >> "$work/commands"
    wait_for "$work/central.out" "^offline done 0$" 10 || return 1
    echo "round $work/src/file.bin" >> "$work/commands"
    local line n of=0 i
    for i in $(seq 1200); do
        line=$(grep -E "^progress [0-9]+ [0-9]+ of [0-9]+$" "$work/seat.out" | tail -1 || true)
        if [ -n "$line" ]; then
            set -- $line
            n=$3 of=$5
            [ $((n * 100)) -ge $((of * 70)) ] && break
        fi
        sleep 0.1
    done
    [ "$of" -gt 0 ] && [ $((n * 100)) -ge $((of * 70)) ] || { echo "FAIL the seat never held 70 %"; return 1; }
    kill -9 $(ip netns pids h2) 2>/dev/null || true
    wait "$seat_pid" 2>/dev/null || true
    echo "killed $n of $of" > "$work/kill"
    wait_for "$work/central.out" "^offline 1 1$" 30 || true

    local before
    before=$(tcp_bytes)
    in_host 2 env HOME="$work/home2" "$seat" --store "$store" --password "pw" --seconds 120 \
        > "$work/restart.out" 2> "$work/restart.err" &
    wait_for "$work/restart.out" "^file [0-9]+ complete " 150 || return 1
    echo "tcp $(( $(tcp_bytes) - before ))" > "$work/bytes"
    wait_for "$work/central.out" "^round end " 30 || true
    echo "quit" >> "$work/commands"
    wait "$central_pid" 2>/dev/null || true
    kill $(ip netns pids h2) 2>/dev/null || true
    wait 2>/dev/null || true
}
export -f run_lan wait_for tcp_bytes
export central seat work root mb

status=0
"$root/scripts/lan.sh" -n 2 -- bash -c run_lan || status=1

pieces=$(( (mb * 1024 * 1024 + 1279) / 1280 ))
killed_at=$(awk '{ print $2 }' "$work/kill" 2>/dev/null || echo 0)
resumed=$(grep -m1 -E "^progress [0-9]+ [0-9]+ of [0-9]+$" "$work/restart.out" 2>/dev/null | awk '{ print $3 }')
resumed=${resumed:-0}
bytes=$(awk '{ print $2 }' "$work/bytes" 2>/dev/null || echo 0)
wire=$(( bytes / 1280 ))
received=$(sed -n 's/^file [0-9]* complete //p' "$work/restart.out" | head -1)
echo "pieces $pieces, held when killed $killed_at, found on disk after the restart $resumed, fetched again $((pieces - resumed)), TCP bytes from the central after the restart $bytes (~$wire pieces)"

check "the seat was killed mid-round" '[ "$killed_at" -gt 0 ] && [ "$killed_at" -lt "$pieces" ]'
check "the restarted seat found what it had saved" '[ "$resumed" -gt 0 ]'
# Pieces the shaped link carries in 3 s: 40 Mbit/s is 5 MB/s.
window=$(( 3 * 5 * 1024 * 1024 / 1280 ))
check "the restarted seat found all it held but the last save interval's pieces ($resumed of $killed_at, window $window)" \
    '[ "$resumed" -ge $(( killed_at - window )) ]'
check "only the pieces still lacking crossed the link again ($wire for $((pieces - resumed)) lacking)" \
    '[ "$bytes" -gt 0 ] && [ "$wire" -le $(( pieces - resumed + pieces / 10 )) ]'
check "the received file matches" '[ -n "$received" ] && [ "$(sha256sum < "$received")" = "$(sha256sum < "$work/src/file.bin")" ]'
check "the round ended with the seat complete" 'grep -qE "^round end [0-9]+ completed 1/1$" "$work/central.out"'
check "no crash report" '! grep -qE "ERROR: AddressSanitizer|runtime error" "$work/central.err" "$work/restart.err"'

for f in seat.out restart.out; do
    echo "--- $f"
    grep -vE "^(received|peer|status) " "$work/$f" 2>/dev/null | head -60 || true
done
if [ $status != 0 ]; then
    echo "--- central.out"
    cat "$work/central.out" 2>/dev/null || true
    for f in central.err seat.err restart.err; do
        echo "--- $f"
        tail -40 "$work/$f" 2>/dev/null || true
    done
fi
[ $status = 0 ] && echo "seat killed mid-round: resumed from its saved pieces, fetched only what it lacked"
exit $status
