#!/bin/bash
# A hostile host on the class's LAN against the central and a seat: the central runs the program's
# composition in h1 (central_node, a 1 x 2 team), a seat in h2 (seat_client), and h3 holds sixty
# more addresses from which flood_peers.py keeps five idle connections per address open against
# every TCP service of the central (keep-alives only on the file host and the control link, a valid
# verify frame first on the others, as on the compensation service), reopening each one the
# central closes. While that lasts the seat fetches the seat chart over the file link and logs
# in; then a second flood holds the seat's own compensation service, and a round sends the seat a
# file, which it gets wholly over the central's compensation service (one seat: nothing is
# multicast). The services give way (the flood sees its connections closed) and the file arrives
# intact; neither end reports a sanitizer error.
#   usage: tests/e2e/hostile_flood.sh PATH/TO/central_node PATH/TO/seat_client
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
flood="$root/tests/e2e/flood_peers.py"
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
source "$root/tests/e2e/e2e_common.sh"

run_lan() {
    local k sources="" port
    for k in $(seq 100 159); do
        ip -n h3 addr add "$HOST_SUBNET.$k/24" dev eth0
        sources="$sources,$HOST_SUBNET.$k"
    done
    mkdir -p "$work/src" "$work/home1" "$work/home2"
    head -c $((8 * 1024 * 1024)) /dev/urandom > "$work/src/repair.bin"
    : > "$work/commands"
    # Its log lines carry the time, so that a slow quit shows which step took long.
    in_host 1 env HOME="$work/home1" QT_MESSAGE_PATTERN='%{time process} %{message}' "$central" --address "$HOST_SUBNET.1" --password "pw" --seconds 400 \
        --rows 1 --columns 2 --commands "$work/commands" > "$work/central.out" 2> "$work/central.err" &
    local central_pid=$!
    wait_for "$work/central.out" "^files [0-9]+$" 30 || return 1
    wait_for "$work/central.out" "^listening [0-9]+$" 30 || return 1
    wait_for "$work/central.out" "^chart [0-9a-f]{96}$" 30 || return 1
    local files seats targets=""
    files=$(sed -n 's/^files //p' "$work/central.out")
    seats=$(sed -n 's/^listening //p' "$work/central.out")
    # Every TCP service the central offers (its compensation service listens from start-up).
    for port in $(ip netns exec h1 ss -Htln | awk '{ print $4 }' | sed 's/.*://' | sort -un); do
        if [ "$port" = "$files" ] || [ "$port" = "$seats" ]; then
            targets="$targets idle:$HOST_SUBNET.1:$port"
        else
            targets="$targets verify:$HOST_SUBNET.1:$port"
        fi
    done
    echo "targets$targets" > "$work/targets"
    in_host 3 python3 "$flood" --sources "${sources#,}" --per-source 5 --seconds 300 $targets \
        > "$work/flood-central.out" 2>&1 &
    # The file host is full and gives way before the seat comes.
    wait_for "$work/flood-central.out" "^flood idle:[0-9.]+:$files open [0-9]+ opened [0-9]+ closed [1-9]" 60 || return 1

    in_host 2 env HOME="$work/home2" "$seat" --password "pw" --seconds 380 \
        > "$work/seat.out" 2> "$work/seat.err" &
    wait_for "$work/seat.out" "^chart download status 1$" 90 || return 1
    wait_for "$work/central.out" "^login [0-9]+ [0-9]+ from $HOST_SUBNET.2$" 90 || return 1
    wait_for "$work/seat.out" "^compensation port [0-9]+$" 30 || return 1
    port=$(sed -n 's/^compensation port //p' "$work/seat.out" | head -1)
    in_host 3 python3 "$flood" --sources "${sources#,}" --per-source 5 --seconds 200 "verify:$HOST_SUBNET.2:$port" \
        > "$work/flood-seat.out" 2>&1 &
    wait_for "$work/flood-seat.out" "^flood verify:[0-9.:]+ open [0-9]+ opened [0-9]+ closed [1-9]" 60 || return 1

    # The round goes to the seat that logged in (the other place of the team stays empty).
    local at
    at=$(sed -n "s/^login \([0-9]*\) \([0-9]*\) from $HOST_SUBNET.2$/\1,\2/p" "$work/central.out" | head -1)
    echo "select $at" >> "$work/commands"
    wait_for "$work/central.out" "^selected 1$" 10 || return 1
    echo "round $work/src/repair.bin" >> "$work/commands"
    wait_for "$work/central.out" "^round end " 240 || return 1
    echo "leave" >> "$work/commands"
    sleep 1
    echo "quit" >> "$work/commands"
    wait "$central_pid" 2>/dev/null || true
    kill $(ip netns pids h2) $(ip netns pids h3) 2>/dev/null || true
    wait 2>/dev/null || true
}
export -f run_lan wait_for
export central seat work flood

status=0
"$root/scripts/lan.sh" -n 3 -- bash -c run_lan || status=1

sha_of() { sha256sum "$1" | cut -d' ' -f1; }

files=$(sed -n 's/^files //p' "$work/central.out" | head -1)
check "the flood reached the central's file host, control link and another service" \
    '[ "$(wc -w < "$work/targets")" -ge 4 ]'
check "the file host gave way to new connections" \
    'has flood-central.out "^flood idle:[0-9.]+:$files open [0-9]+ opened [0-9]+ closed [1-9]"'
check "the seat loaded the chart over the file link during the flood" 'has seat.out "^chart download status 1$"'
check "the seat logged in during the flood" 'has seat.out "^status 1 attempt [0-9]+$"'
check "the seat's compensation service gave way to new connections" \
    'has flood-seat.out "^flood verify:[0-9.:]+ open [0-9]+ opened [0-9]+ closed [1-9]"'
check "the round ended with the seat complete" 'has central.out "^round end [0-9]+ completed 1/1$"'
id=$(sed -n 's/^file \([0-9]*\) [0-9]* .*repair\.bin$/\1/p' "$work/central.out" | head -1)
path=$(sed -n "s/^file $id complete //p" "$work/seat.out" | tail -1)
check "the seat holds the file (sha256)" \
    '[ -n "$id" ] && [ -n "$path" ] && [ -f "$path" ] && [ "$(sha_of "$path")" = "$(sha_of "$work/src/repair.bin")" ]'
check "the central stopped its links in time when it quit" '! grep -q "stop timeout" "$work/central.err"'
for f in central.err seat.err; do
    check "$f holds no sanitizer report" '! grep -qE "ERROR: AddressSanitizer|runtime error|ThreadSanitizer" "$work/$f"'
done

echo "--- flood"
tail -n 6 "$work/flood-central.out" "$work/flood-seat.out" 2>/dev/null || true
echo "--- central.out"
grep -vE "^(chart|handsup|store|database) " "$work/central.out" 2>/dev/null || true
if [ $status != 0 ]; then
    echo "--- seat.out"
    cat "$work/seat.out" 2>/dev/null || true
    for f in central.err seat.err; do
        echo "--- $f"
        tail -40 "$work/$f" 2>/dev/null || true
    done
fi
[ $status = 0 ] && echo "hostile flood: the seat fetched its chart, logged in and got a repaired file while sixty addresses held idle and verified connections against every service"
exit $status
