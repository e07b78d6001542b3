#!/bin/bash
# A lesson across four hosts of a private test LAN: the program's composition runs the central in
# h1 (central_node, on an Xvfb of its own for its result views), three seats log in from h2, h3
# and h4, each with its own HOME, and answer a sign-in, a vote, a true/false question, a responder
# and a second sign-in. The seat in h4 first sends a crafted vote answer (an option three times
# and an index past the question): the link refuses it and nothing breaks. sqlite3 on the
# central's store then shows every activity with a batch, the vote's choice masks, counts and
# right mark, and the ranks.
#   usage: tests/e2e/activities_lesson.sh PATH/TO/central_node PATH/TO/seat_client [SHOT_DIR]
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
shots=${3:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
[ -n "$shots" ] || shots="$work/shots"
mkdir -p "$shots"
shots=$(readlink -f "$shots")

source "$root/tests/e2e/e2e_common.sh"

run_lan() {
    mkdir -p "$work/home1" "$work/home2" "$work/home3" "$work/home4"
    in_host 1 env HOME="$work/home1" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
        "$root/scripts/xvfb-display.sh" "$central" --address "$HOST_SUBNET.1" --password "pw" --seconds 150 \
        --lesson 3 --shots "$shots" > "$work/central.out" 2> "$work/central.err" &
    local central_pid=$!
    wait_for "$work/central.out" "^store " 30 || return 1
    local store
    store=$(sed -n 's/^store //p' "$work/central.out")
    wait_for "$work/central.out" "^chart [0-9a-f]{96}$" 30 || return 1
    # Seats log in one after another so that each takes the next free seat: 1,1 then 1,2 then 1,3.
    local i choice tf delay extra
    for i in 2 3 4; do
        case $i in
            2) choice=1; tf=1; delay=100; extra= ;;
            3) choice=2; tf=0; delay=500; extra= ;;
            4) choice=1; tf=1; delay=900; extra=--crafted ;;
        esac
        in_host $i env HOME="$work/home$i" "$seat" --store "$store" --password "pw" --seconds 140 \
            --answer --choice $choice --tf $tf --delay-ms $delay $extra \
            > "$work/seat$i.out" 2> "$work/seat$i.err" &
        wait_for "$work/central.out" "^login 1 $((i - 1)) from " 40 || return 1
    done
    local ok=0
    wait_for "$work/central.out" "^lesson done$" 100 && ok=1
    wait "$central_pid" 2>/dev/null || true
    kill $(ip netns pids h2) $(ip netns pids h3) $(ip netns pids h4) 2>/dev/null || true
    wait 2>/dev/null || true
    [ $ok = 1 ]
}
export -f run_lan wait_for
export central seat work shots root

status=0
"$root/scripts/lan.sh" -n 4 -- bash -c run_lan || status=1

db=$(sed -n 's/^database //p' "$work/central.out" | head -1)

for step in signin1 vote vote-collect vote-right truefalse truefalse-end responder signin2; do
    check "step $step" 'has central.out "^step $step ok$"'
done
check "the crafted answer went out" 'has seat4.out "^crafted sent$"'
check "every seat got a vote rank" 'has seat2.out "^vote rank [1-3]$" && has seat3.out "^vote rank [1-3]$" && has seat4.out "^vote rank [1-3]$"'
check "vote counts: B twice (h2, h4 once despite its crafted answer), C once" 'has central.out "^vote counts 0 2 1 0$"'
check "true/false counts: two true, one false" 'has central.out "^truefalse counts 2 1$"'
check "the first responder was told it is right" 'has seat2.out "^responder grade 1$"'
check "the central's store is there" '[ -n "$db" ] && [ -f "$db" ]'
check "every activity record has a batch" \
    '[ "$(q "select count(*) from (select batch from LogVoteActivity union all select batch from LogTrueOrFalseActivity union all select batch from LogResponderActivity union all select batch from LogSignInActivity) where batch = 0")" = 0 ]'
check "one vote, one true/false, one responder, two sign-ins" \
    '[ "$(q "select (select count(*) from LogVoteActivity),(select count(*) from LogTrueOrFalseActivity),(select count(*) from LogResponderActivity),(select count(*) from LogSignInActivity)")" = "1|1|1|2" ]'
check "vote options: counts 0 2 1 0, B right" \
    '[ "$(q "select choiceCount||\":\"||isRight from LogVoteActivityOption order by choiceIndex")" = "0:0 2:1 1:0 0:0" ]'
check "vote submits: masks of B (bit 30) and C (bit 29) by seat, ranks 1 2 3" \
    '[ "$(q "select [column]||\":\"||choiceBuffer||\":\"||rank from LogVoteActivitySubmit order by [column]")" = "1:1073741824:1 2:536870912:2 3:1073741824:3" ]'
check "vote record: topic, single choice, collected" \
    '[ "$(q "select topic||\"|\"||minAnswerCount||\"|\"||maxAnswerCount||\"|\"||collected||\"|\"||optionCount from LogVoteActivity")" = "Which fruit is yellow?|1|1|1|4" ]'
check "true/false record: right answer true, 2 true, 1 false; choices by seat" \
    '[ "$(q "select answer||\"|\"||trueChoiceCount||\"|\"||falseChoiceCount from LogTrueOrFalseActivity")" = "1|2|1" ] && [ "$(q "select [column]||\":\"||choice||\":\"||rank from LogTrueOrFalseActivitySubmit order by [column]")" = "1:1:1 2:0:2 3:1:3" ]'
check "responder submits: ranks 1 2 3 by seat, the first graded right" \
    '[ "$(q "select [column]||\":\"||rank||\":\"||answerRight from LogResponderActivitySubmit order by rank")" = "1:1:1 2:2:-1 3:3:-1" ]'
check "sign-ins: three of three each time, ranks by seat" \
    '[ "$(q "select signedInCount||\"/\"||totalCount from LogSignInActivity order by id")" = "3/6 3/6" ] && [ "$(q "select [column]||\":\"||rank from LogSignInActivitySubmit order by id")" = "1:1 2:2 3:3 1:1 2:2 3:3" ]'
for f in central-vote central-truefalse central-responder central-signin; do
    check "screenshot $f" '[ -s "$shots/$f.png" ]'
done
check "the central did not crash" '! grep -qE "ERROR: AddressSanitizer|runtime error" "$work/central.err"'

for f in central.out seat2.out seat3.out seat4.out; do
    echo "--- $f"
    cat "$work/$f" 2>/dev/null || true
done
if [ $status != 0 ]; then
    for f in central.err seat2.err seat3.err seat4.err; do
        echo "--- $f"
        tail -40 "$work/$f" 2>/dev/null || true
    done
fi
[ $status = 0 ] && echo "lesson: sign-in, vote, true/false, responder and sign-in across three seats, crafted answer refused, records and views checked"
exit $status
