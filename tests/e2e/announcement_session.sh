#!/bin/bash
# An announcement across two hosts of a private test LAN: the central in h1 (central_node) saves
# two announcements of one text through its announcement page, which leaves one file in its
# file-host folder; a seat in h2 logs in, the central shows the announcement, and the seat
# downloads the file over the file link and its home page shows the title.
#   usage: tests/e2e/announcement_session.sh PATH/TO/central_node PATH/TO/seat_client
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
title="Field trip on Friday"

source "$(dirname "$0")/e2e_common.sh"

run_lan() {
    mkdir -p "$work/home1" "$work/home2"
    in_host 1 env HOME="$work/home1" "$central" --address "$HOST_SUBNET.1" --password "pw" --seconds 90 \
        --announce "$title" > "$work/central.out" 2> "$work/central.err" &
    local central_pid=$!
    wait_for "$work/central.out" "^store " 20 || return 1
    wait_for "$work/central.out" "^announcements [0-9]+$" 20 || return 1
    # What the central's folder holds before any seat could fetch or hold the file.
    ls -A "$(sed -n 's/^store //p' "$work/central.out")/Announcement" > "$work/folder.txt" 2>&1 || true
    in_host 2 env HOME="$work/home2" "$seat" --password "pw" --seconds 60 \
        > "$work/seat.out" 2> "$work/seat.err" &
    local ok=0
    wait_for "$work/central.out" "^announcement shown " 40 \
        && wait_for "$work/seat.out" "^announcement title " 30 && ok=1
    kill $(ip netns pids h2) 2>/dev/null || true
    kill "$central_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    [ $ok = 1 ]
}
export -f run_lan wait_for
export central seat work title

status=0
"$(cd "$(dirname "$0")/../.." && pwd)/scripts/lan.sh" -n 2 -- bash -c run_lan || status=1


store=$(sed -n 's/^store //p' "$work/central.out" | head -1)
saved=$(sed -n 's/^announcement saved //p' "$work/central.out")
first=$(echo "$saved" | head -1)
shown=$(sed -n 's/^announcement shown \([0-9a-f]*\) .*/\1/p' "$work/central.out" | head -1)
files=$(grep -cE '^[0-9a-f]{96}$' "$work/folder.txt" || true)
copy=$(find "$work/home2" -path "*/Announcement/$first" -type f 2>/dev/null | head -1 || true)
check "both saves gave a row" 'has central.out "^announcements 2$"'
check "both rows name one content key" \
    '[ "$(echo "$saved" | wc -l)" = 2 ] && [ "$(echo "$saved" | sort -u | wc -l)" = 1 ] && [[ "$first" =~ ^[0-9a-f]{96}$ ]]'
check "the central's folder held exactly one announcement file ($files)" '[ "$files" = 1 ] && grep -qx "$first" "$work/folder.txt"'
check "the central showed that announcement with its title" \
    '[ "$shown" = "$first" ] && has central.out "^announcement shown [0-9a-f]{96} $title$"'
check "the seat logged in" 'has central.out "^login 1 1 from 10\.99\.0\.2$"'
check "the seat heard the key of the shown announcement" 'has seat.out "^announcement key=$first$"'
check "the seat's home page showed the title" 'has seat.out "^announcement title $title$"'
check "the seat's copy is the central's file" \
    '[ -n "$first" ] && [ -n "$copy" ] && cmp -s "$store/Announcement/$first" "$copy"'

for f in central.out folder.txt seat.out; do
    echo "--- $f"
    cat "$work/$f" 2>/dev/null || true
done
if [ $status != 0 ]; then
    for f in central.err seat.err; do
        echo "--- $f"
        tail -40 "$work/$f" 2>/dev/null || true
    done
fi
[ $status = 0 ] && echo "announcement session: two identical announcements kept as one file, shown during the session, downloaded and titled on the seat"
exit $status
