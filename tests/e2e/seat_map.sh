#!/bin/bash
# The seat map across three hosts of a private test LAN, on an X display (scripts/xvfb-display.sh):
# the program's composition with its windows runs the central in h1 (seat_map_node). It makes a
# team in the editor and loads it from the seat map; seats log in from h2 and h3 and their tiles
# turn online (a picture of the map is kept); h2 asks for a name that is longer than a seat name
# may be, the central accepts it and every seat gets it (the seat's chart key changes); then h2
# is logged out and h3 shut down: it receives 143, then 141, and its power layer only records it.
#   usage: tests/e2e/seat_map.sh PATH/TO/seat_map_node PATH/TO/seat_client OUTPUT_FOLDER
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
out=$(mkdir -p "$3" && readlink -f "$3")
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
[ -n "${DISPLAY:-}" ] || { echo "FAIL needs an X display (run under scripts/xvfb-display.sh)"; exit 1; }
rm -f "$out/seat_map.png"

source "$(dirname "$0")/e2e_common.sh"

run_lan() {
    mkdir -p "$work/home1" "$work/home2" "$work/home3" "$work/runtime"
    chmod 700 "$work/runtime"
    in_host 1 env HOME="$work/home1" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
        "$central" --address "$HOST_SUBNET.1" --seconds 70 --screenshot "$out/seat_map.png" \
        > "$work/central.out" 2> "$work/central.err" &
    local central_pid=$!
    wait_for "$work/central.out" "^session " 40 || return 1
    local store
    store=$(sed -n 's/^store //p' "$work/central.out")
    in_host 2 env HOME="$work/home2" "$seat" --store "$store" --password "pw" --seconds 60 \
        --name-after 5 --name "  Lin Wei of the second row  " > "$work/seat2.out" 2> "$work/seat2.err" &
    wait_for "$work/central.out" "^login 1 1 from " 40 || return 1
    in_host 3 env HOME="$work/home3" "$seat" --store "$store" --password "pw" --seconds 60 \
        > "$work/seat3.out" 2> "$work/seat3.err" &
    local ok=0
    if wait_for "$work/central.out" "^login 1 2 from " 40 && wait_for "$work/central.out" "^screenshot " 20 \
        && wait_for "$work/seat2.out" "^status 7 " 40 && wait_for "$work/seat3.out" "^power recorded shutdown" 30; then
        ok=1
    fi
    kill $(ip netns pids h2) $(ip netns pids h3) 2>/dev/null || true
    kill "$central_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    [ $ok = 1 ]
}
export -f run_lan wait_for
export central seat work out

status=0
"$(cd "$(dirname "$0")/../.." && pwd)/scripts/lan.sh" -n 3 -- bash -c run_lan || status=1

line() { grep -nE -- "$2" "$work/$1" | head -1 | cut -d: -f1; }

name="Lin Wei of the secon"
db="$work/home1/Documents/VorelindKestranelData/DataCatalog/kestranel.db"
first_key=$(sed -n 's/^chart .* key=\([0-9a-f]\{96\}\)$/\1/p' "$work/seat2.out" | head -1)
last_key=$(sed -n 's/^chart key \([0-9a-f]\{96\}\)$/\1/p' "$work/seat2.out" | tail -1)
check "the editor made a 2x3 team of three seats" 'has central.out "^team [0-9]+ 2x3 seats=6 sized$"'
check "the seat map started the session" 'has central.out "^session started$"'
check "seat h2 online at 1,1" 'has central.out "^login 1 1 from 10\.99\.0\.2$"'
check "seat h3 online at 1,2" 'has central.out "^login 1 2 from 10\.99\.0\.3$"'
check "a picture of the seat map was taken" '[ -s "$out/seat_map.png" ]'
check "the seat map offers the share inside its window" 'has central.out "^share button enabled 1 fits 1$"'
check "the seat-map pages loaded without warnings" '! has central.out "^qml-warning.*(SeatHost_Page|Team_SubPage|TeamEdit_SubPage|Dialog[A-Za-z]*_SubPage|SeatTile)"'
check "the requested name was trimmed and cut to 20 characters" 'has central.out "^name request 1 1 $name$"'
check "the central accepted it" 'has central.out "^name accepted 1 1 $name$"'
check "the seat saw its request accepted" 'has seat2.out "^name result 3$"'
check "the seat took the name" 'has seat2.out "^seat name $name$"'
check "the seat rebuilt its chart under a new key" '[ -n "$first_key" ] && [ -n "$last_key" ] && [ "$first_key" != "$last_key" ]'
check "the other seat got the name too" 'has seat3.out "^chart key [0-9a-f]{96}$"'
check "the seat's row holds the name" '[ "$(sqlite3 "$db" "select name from CentralSeat where [row]=1 and [column]=1 and isDeleted=0")" = "$name" ]'
check "the password is stored encrypted" '[ -n "$(sqlite3 "$db" "select content from History where type=2")" ] && [ "$(sqlite3 "$db" "select count(*) from History where type=2 and content=\"pw\"")" = 0 ]'
check "seat h2 was logged out" 'has central.out "^logout 1 1$" && has seat2.out "^status 7 "'
check "the central counted down for h3" 'has central.out "^shutdown 1 2 state 1$"'
check "seat h3 received 143, then 141" '[ -n "$(line seat3.out "^received cc PowerCancel")" ] && [ -n "$(line seat3.out "^received cc Shutdown")" ] && [ "$(line seat3.out "^received cc PowerCancel")" -lt "$(line seat3.out "^received cc Shutdown")" ]'
check "seat h3 only recorded the shutdown" 'has seat3.out "^power recorded shutdown ran 0$"'

for f in central.out seat2.out seat3.out; do
    echo "--- $f"
    cat "$work/$f" 2>/dev/null || true
done
if [ $status != 0 ]; then
    for f in central.err seat2.err seat3.err; do
        echo "--- $f"
        tail -40 "$work/$f" 2>/dev/null || true
    done
fi
[ $status = 0 ] && echo "seat map: team made and loaded, seats online ($out/seat_map.png), name accepted, logout, shutdown recorded"
exit $status
