#!/bin/bash
# A central that the system asks to end (SIGTERM, as a logout or a shutdown sends) during a vote,
# and its next start, on a private test LAN of two hosts: the program's composition runs the
# central in h1 (central_node, SIGTERM handled as the program handles it) and one seat in h2
# (seat_client). The lesson signs in and opens a vote; once the seat has answered, the central is
# sent SIGTERM. It must end as its quit does:
#   - exit code 0, within a few seconds of the signal, having said it ended on the request;
#   - the class's record closed (its end entry written, the vote closed, nothing marked
#     interrupted) and holding the class and its seats' names; the teacher's settings in
#     config.ini, with no writer's lock or temporary file;
# and the next start on the same HOME finds it all as it was left: the records page lists the
# class's activities, none interrupted, nothing closed for a crash, and the settings read back.
#   usage: tests/e2e/term_restart.sh PATH/TO/central_node PATH/TO/seat_client
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
source "$root/tests/e2e/e2e_common.sh"

run_lan() {
    local central_pid
    vote_lesson_hosts --term-quits || return 1
    wait_for "$work/central.out" "^step vote ok$" 100 || return 1
    # The program itself, not the shell that started it in its host.
    local pid program=""
    for pid in $(ip netns pids h1); do
        [ "$(cat /proc/$pid/comm 2>/dev/null)" = central_node ] && program=$pid
    done
    [ -n "$program" ] || { echo "FAIL no central_node in h1"; return 1; }
    local sent ended code=0
    sent=$(date +%s%N)
    kill -TERM "$program"
    wait "$central_pid" 2>/dev/null || code=$?
    ended=$(date +%s%N)
    echo "code $code after $(( (ended - sent) / 1000000 )) ms" > "$work/term"
    kill $(ip netns pids h2) 2>/dev/null || true
    wait 2>/dev/null || true

    # The record store and the settings as the ended central left them, before the restart.
    local db data
    db=$(sed -n 's/^database //p' "$work/central.out" | head -1)
    data=$(dirname "$db")
    data=${data%/DataCatalog}
    echo "$data" > "$work/data"
    sqlite3 "$db" ".backup '$work/ended.db'"
    cp "$data/config.ini" "$work/ended.ini" 2>/dev/null || true
    in_host 1 env HOME="$work/home1" "$central" --address "$HOST_SUBNET.1" --seconds 30 --records \
        > "$work/restart.out" 2> "$work/restart.err"
}
export -f run_lan wait_for vote_lesson_hosts
export central seat work root

status=0
"$root/scripts/lan.sh" -n 2 -- bash -c run_lan || status=1

# What the ended central left, then what the restart found.
db=$work/ended.db
data=$(cat "$work/data" 2>/dev/null || true)
code=$(sed -n 's/^code \([0-9]*\) .*/\1/p' "$work/term" 2>/dev/null)
ms=$(sed -n 's/.* after \([0-9]*\) ms$/\1/p' "$work/term" 2>/dev/null)
vote=$(q "select number from LogItem where logType = 7 and cooperation = 0")
config=$(cat "$work/ended.ini" 2>/dev/null || true)

check "the vote was open when the signal came" 'has central.out "^step vote ok$" && ! has central.out "^lesson done$"'
check "the central ended with code 0 on SIGTERM (it ended with ${code:-nothing})" '[ "$code" = 0 ]'
check "it ended within 15 s of the signal, on the request (${ms:-?} ms)" \
    '[ -n "$ms" ] && [ "$ms" -lt 15000 ] && grep -q "termination: SIGTERM, the program ends as it quits" "$work/central.err"'
check "the class's record is closed: its end entry written, after its begin" \
    '[ "$(q "select count(*) from LogItem where logType = 10")" = 1 ] && [ "$(q "select count(*) from LogEnd where duration > 0")" = 1 ]'
check "the vote is closed: end time set, not before it opened" \
    '[ -n "$vote" ] && [ "$(q "select endTime > 0 and endTime >= beginTime from LogVoteActivity")" = 1 ]'
check "the class and its seats' names are in its record" \
    '[ "$(q "select teamName||\"/\"||userName||\"/\"||rowCount||\"x\"||columnCount from LogTeam")" = "Class 7/Teacher Han/2x3" ] && [ "$(q "select count(distinct name) from LogMember where name like \"Seat _-_\"")" = 6 ]'
check "no entry is marked interrupted" '[ "$(q "select count(*) from LogItem where logType <> 1 and editTime <> 0")" = 0 ]'
check "the teacher's settings are written" \
    'printf "%s\n" "$config" | grep -qx "UserName=Teacher Han" && printf "%s\n" "$config" | grep -qE "^Password=.+"'
check "no settings writer's lock or temporary file is left" \
    '[ -n "$data" ] && [ -z "$(find "$data" -maxdepth 1 -name "config.ini?*" 2>/dev/null)" ]'
db=$(sed -n 's/^database //p' "$work/central.out" | head -1)
check "the restart keeps the class's record as it was left" \
    '[ "$(q "select count(*) from LogItem where logType = 10")" = 1 ] && [ "$(q "select count(*) from LogItem where editTime <> 0")" = 0 ] && [ "$(q "select teamName from LogTeam")" = "Class 7" ] && [ "$(q "select count(*) from LogMember")" = "$(db=$work/ended.db q "select count(*) from LogMember")" ]'
check "the restart lists the sign-in and the vote, none interrupted" \
    'has restart.out "^record $vote type 7 interrupted 0 notice 0$" && has restart.out "^record [0-9]+ type 3 interrupted 0 notice 0$" && ! has restart.out "interrupted 1"'
check "the restart closed nothing for a crash" '! grep -q "activities a crash left open" "$work/restart.err"'
check "the restart read the settings back whole" \
    '! grep -qE "settings: took over|settings: .*(unreadable|damaged)" "$work/restart.err" && [ -n "$config" ] && [ "$(cat "$data/config.ini")" = "$config" ]'
check "the restart served" 'grep -qE "startup: serving after [0-9]+ ms" "$work/restart.err"'
check "no sanitizer report in either run" '! grep -qE "ERROR: AddressSanitizer|runtime error|ERROR: LeakSanitizer" "$work/central.err" "$work/restart.err"'

cat "$work/term" 2>/dev/null || true
show_outputs "central.out restart.out seat2.out" "central.err restart.err seat2.err"
[ $status = 0 ] && echo "SIGTERM during a vote: ended with code 0 as after a quit, class record closed, settings kept"
exit $status
