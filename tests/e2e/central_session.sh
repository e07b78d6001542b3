#!/bin/bash
# A class session across three hosts of a private test LAN: the program's composition runs the
# central in h1 (central_node), two seats log in from h2 and h3. Both come online at seats 1,1 and
# 1,2; the seat in h2 raises its hand and the central's tile shows it; everything in h3 is killed
# and the central takes that seat offline. The seats heard the session's seat port, the file
# host's port and the chart the central stored in its file-host folder; from h2 that chart is
# fetched over the file link with the independent client of the file-link tests.
#   usage: tests/e2e/central_session.sh PATH/TO/central_node PATH/TO/seat_client
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
fetch="$(cd "$(dirname "$0")" && pwd)/file_fetch.py"
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

source "$(dirname "$0")/e2e_common.sh"

run_lan() {
    mkdir -p "$work/home1" "$work/home2" "$work/home3"
    in_host 1 env HOME="$work/home1" "$central" --address "$HOST_SUBNET.1" --password "pw" --seconds 90 \
        > "$work/central.out" 2> "$work/central.err" &
    local central_pid=$!
    wait_for "$work/central.out" "^store " 20 || return 1
    local store
    store=$(sed -n 's/^store //p' "$work/central.out")
    wait_for "$work/central.out" "^chart [0-9a-f]{96}$" 30 || return 1
    wait_for "$work/central.out" "^files [0-9]+$" 20 || return 1
    local key files
    key=$(sed -n 's/^chart //p' "$work/central.out" | head -1)
    files=$(sed -n 's/^files //p' "$work/central.out" | head -1)
    mkdir -p "$work/fetch"
    in_host 2 python3 "$fetch" "$HOST_SUBNET.1" "$files" Team "$key" "$work/fetch" > "$work/fetch.out" 2>&1 || true
    in_host 2 env HOME="$work/home2" "$seat" --store "$store" --password "pw" --seconds 60 --handsup-after 1 \
        > "$work/seat2.out" 2> "$work/seat2.err" &
    wait_for "$work/central.out" "^login 1 1 from " 40 || return 1
    in_host 3 env HOME="$work/home3" "$seat" --store "$store" --password "pw" --seconds 60 \
        > "$work/seat3.out" 2> "$work/seat3.err" &
    local ok=0
    if wait_for "$work/central.out" "^login 1 2 from " 40 && wait_for "$work/central.out" "^handsup 1 1 1$" 20; then
        # Everything in h3 goes, as when that PC fails.
        kill -9 $(ip netns pids h3) 2>/dev/null || true
        wait_for "$work/central.out" "^offline 1 2$" 60 && ok=1
    fi
    kill $(ip netns pids h2) $(ip netns pids h3) 2>/dev/null || true
    kill "$central_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    [ $ok = 1 ]
}
export -f run_lan wait_for
export central seat work fetch

status=0
"$(cd "$(dirname "$0")/../.." && pwd)/scripts/lan.sh" -n 3 -- bash -c run_lan || status=1


port=$(sed -n 's/^listening //p' "$work/central.out" | head -1)
charts=$(sed -n 's/^chart //p' "$work/central.out")
heard_key=$(sed -n 's/^listed h1 10\.99\.0\.1 2x3 key=\([0-9a-f]\{96\}\)$/\1/p' "$work/seat2.out" 2>/dev/null | head -1 || true)
heard_port=$(sed -n 's/^seat port //p' "$work/seat2.out" 2>/dev/null | head -1 || true)
files=$(sed -n 's/^files //p' "$work/central.out" | head -1)
heard_files=$(sed -n 's/^file port //p' "$work/seat2.out" 2>/dev/null | head -1 || true)
store=$(sed -n 's/^store //p' "$work/central.out" | head -1)
fetched_key=$(echo "$charts" | head -1)
check "the central listened on its seat port" '[ -n "$port" ] && [ "$port" != 0 ]'
check "the announcement carried the session's seat port ($heard_port, $port)" '[ "$heard_port" = "$port" ]'
check "the file host listened" '[ -n "$files" ] && [ "$files" != 0 ]'
check "the announcement carried the file host's port ($heard_files, $files)" '[ "$heard_files" = "$files" ]'
check "h2 fetched the stored chart over the file link" \
    'has fetch.out "^fetched " && [ -n "$fetched_key" ] && cmp -s "$store/Team/$fetched_key" "$work/fetch/$fetched_key"'
check "the announcement carried a chart the central stored" '[ -n "$heard_key" ] && echo "$charts" | grep -qx "$heard_key"'
check "seat h2 logged in at 1,1" 'has central.out "^login 1 1 from 10\.99\.0\.2$"'
check "seat h3 logged in at 1,2" 'has central.out "^login 1 2 from 10\.99\.0\.3$"'
check "seat h2 raised its hand" 'has seat2.out "^handsup sent$" && has central.out "^handsup 1 1 1$"'
check "seat h3 went offline when killed" 'has central.out "^offline 1 2$"'
check "seat h2 stayed online until the end" '[ "$(grep -m1 "^offline" "$work/central.out")" = "offline 1 2" ]'
check "both seats downloaded the chart over the file link" \
    'has seat2.out "^chart download status 1$" && has seat3.out "^chart download status 1$"'
check "both seats loaded the chart" 'has seat2.out "^chart Class 7 seats=6 key=" && has seat3.out "^chart Class 7 seats=6 key="'

for f in central.out fetch.out seat2.out seat3.out; do
    echo "--- $f"
    cat "$work/$f" 2>/dev/null || true
done
if [ $status != 0 ]; then
    for f in central.err seat2.err seat3.err; do
        echo "--- $f"
        tail -40 "$work/$f" 2>/dev/null || true
    done
fi
[ $status = 0 ] && echo "central session: two seats online, a hand raised, a killed seat offline, ports and chart announced, chart fetched over the file link"
exit $status
