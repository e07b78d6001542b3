#!/bin/bash
# A central that dies during a vote, and its next start, on a private test LAN of two hosts: the
# program's composition runs the central in h1 (central_node) and one seat in h2 (seat_client).
# The lesson signs in and opens a vote; once the seat has answered, the central is killed
# (SIGKILL) with the vote open. As a writer killed at the wrong moment would, an empty settings
# lock and a temporary settings file are left beside config.ini. The central then starts again
# on the same HOME and lists its records page:
#   - the vote is closed (end time set) and marked interrupted (its entry's edit time), the page
#     says so for it and for nothing else; the sign-in before it is a whole record;
#   - the start took the dead writer's lock over at once and removed the temporary file;
#   - the start logged when it served.
#   usage: tests/e2e/crash_restart.sh PATH/TO/central_node PATH/TO/seat_client
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
source "$root/tests/e2e/e2e_common.sh"

run_lan() {
    local central_pid
    vote_lesson_hosts --crash-after vote || return 1
    wait_for "$work/central.out" "^crash after vote$" 100 || return 1
    wait "$central_pid" 2>/dev/null || true
    kill $(ip netns pids h2) 2>/dev/null || true
    wait 2>/dev/null || true

    # What a settings writer killed between creating its lock and writing into it, and one killed
    # before renaming its new file, leave behind.
    local data
    data=$(dirname "$(sed -n 's/^database //p' "$work/central.out" | head -1)")
    data=${data%/DataCatalog}
    : > "$data/config.ini.lock"
    echo "[Navigation]" > "$data/config.ini.Xq3v9T"
    in_host 1 env HOME="$work/home1" "$central" --address "$HOST_SUBNET.1" --seconds 30 --records \
        > "$work/restart.out" 2> "$work/restart.err"
    echo "$data" > "$work/data"
}
export -f run_lan wait_for vote_lesson_hosts
export central seat work root

status=0
"$root/scripts/lan.sh" -n 2 -- bash -c run_lan || status=1

db=$(sed -n 's/^database //p' "$work/central.out" | head -1)
data=$(cat "$work/data" 2>/dev/null || true)
vote=$(q "select number from LogItem where logType = 7 and cooperation = 0")

check "the vote was open when the central died" 'has central.out "^step vote ok$" && has central.out "^crash after vote$"'
check "one vote entry" '[ -n "$vote" ] && [ "$(q "select count(*) from LogItem where logType = 7")" = 1 ]'
check "the vote is closed: end time set, not before it opened" \
    '[ "$(q "select endTime > 0 and endTime >= beginTime and endTime >= activateTime from LogVoteActivity")" = 1 ]'
check "the vote entry is marked by its edit time, no other entry is" \
    '[ "$(q "select number from LogItem where logType <> 1 and editTime <> 0")" = "$vote" ]'
check "the records page lists the vote as interrupted, with its notice" \
    'has restart.out "^record $vote type 7 interrupted 1 notice 1$"'
check "the records page lists nothing else as interrupted" \
    '[ "$(grep -cE "interrupted 1" "$work/restart.out")" = 1 ]'
check "the sign-in before it is a whole record" \
    '[ "$(q "select signedInCount||\"/\"||totalCount||\" \"||(endTime > 0) from LogSignInActivity")" = "1/6 1" ] && has restart.out "^record [0-9]+ type 3 interrupted 0 notice 0$"'
check "the restart logged the closing" 'grep -q "records: 1 activities a crash left open are closed and marked interrupted" "$work/restart.err"'
check "the dead writer's lock was taken over" 'grep -q "settings: took over a lock whose writer is gone (empty)" "$work/restart.err"'
check "the temporary settings file is gone" '[ -n "$data" ] && [ ! -e "$data/config.ini.Xq3v9T" ] && [ -s "$data/config.ini" ]'
check "the restart served" 'grep -qE "startup: serving after [0-9]+ ms" "$work/restart.err"'
check "no crash report in the restart" '! grep -qE "ERROR: AddressSanitizer|runtime error" "$work/restart.err"'

grep -hE "^startup:|startup: serving|settings:|records:" "$work/restart.err" | sed 's/^/restart: /' || true
for f in central.out restart.out seat2.out; do
    echo "--- $f"
    cat "$work/$f" 2>/dev/null || true
done
if [ $status != 0 ]; then
    for f in central.err restart.err seat2.err; do
        echo "--- $f"
        tail -40 "$work/$f" 2>/dev/null || true
    done
fi
[ $status = 0 ] && echo "crash during a vote: closed and marked interrupted at the next start, lock taken over, stray settings file removed"
exit $status
