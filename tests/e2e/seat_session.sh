#!/bin/bash
# A central (h1) and a seat (h2) on a private test LAN. The seat lists the central and loads its
# chart, logs in to any free seat (statuses 2, 5, 1); the central is killed (status 4); a new
# central comes up with another identity and port, the seat reconnects asking for the seat it
# was granted; the new central sends the announcement key "../x" (ignored) and logs the seat out
# (status 7), after which the seat does not come back. Last, the password stored in the seat's
# settings decrypts with openssl to what the student typed.
# The central runs the program's own composition (central_node); the seat copies the chart from
# the central's file-host folder in place of the file link.
#   usage: tests/e2e/seat_session.sh PATH/TO/central_node PATH/TO/seat_client
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
typed=" s3cret pw "

source "$here/tests/e2e/e2e_common.sh"

run_lan() {
    mkdir -p "$work/home1" "$work/home2"
    in_host 1 env HOME="$work/home1" "$central" --address "$HOST_SUBNET.1" --password "s3cret pw" --seconds 120 \
        > "$work/centralA.out" 2> "$work/centralA.err" &
    local first=$!
    wait_for "$work/centralA.out" "^store " 20 || return 1
    local store
    store=$(sed -n 's/^store //p' "$work/centralA.out")
    in_host 2 env HOME="$work/home2" "$seat" --store "$store" --password "$typed" --seconds 120 \
        > "$work/seat.out" 2> "$work/seat.err" &
    local seat_pid=$!
    local ok=0
    if wait_for "$work/seat.out" "^status 1 attempt 1$" 40; then
        # Only the central runs in h1: everything there goes, as when its PC fails.
        kill -9 $(ip netns pids h1) 2>/dev/null || true
        wait "$first" 2>/dev/null || true
        if wait_for "$work/seat.out" "^status 4 attempt 1$" 30; then
            in_host 1 env HOME="$work/home1" "$central" --address "$HOST_SUBNET.1" --password "s3cret pw" \
                --announcement "../x" --seconds 120 --logout-after 2 > "$work/centralB.out" 2> "$work/centralB.err" &
            local second=$!
            wait_for "$work/seat.out" "^status 7 attempt" 90 && ok=1
            wait "$seat_pid" || true
            kill $(ip netns pids h1) 2>/dev/null || true
            wait "$second" 2>/dev/null || true
        fi
    fi
    kill $(ip netns pids h1) $(ip netns pids h2) 2>/dev/null || true
    wait 2>/dev/null || true
    [ $ok = 1 ]
}
export -f run_lan wait_for
export central seat work typed

status=0
"$here/scripts/lan.sh" -n 2 -- bash -c run_lan || status=1

count() { grep -cE -- "$2" "$work/$1" || true; }

key=$(sed -n 's/^listed h1 10\.99\.0\.1 2x3 key=\([0-9a-f]\{96\}\)$/\1/p' "$work/seat.out" | head -1)
check "seat listed the central with its chart key" '[ -n "$key" ]'
check "seat loaded the chart it was announced" 'has seat.out "^chart Class 7 seats=6 key=$key$"'
statuses=$(sed -n 's/^status \(-\?[0-9]*\) attempt \([0-9]*\)$/\1@\2/p' "$work/seat.out" | tr '\n' ' ')
check "first attempt: connecting, login sent, logged in, dropped ($statuses)" \
    '[[ "$statuses" == "2@1 5@1 1@1 4@1 "* ]]'
last=$(echo "$statuses" | awk '{ n = NF; print $(n-3), $(n-2), $(n-1), $n }')
attempt=${last##*@}
check "a later attempt logged in again and was logged out last ($statuses)" \
    '[ "$attempt" -ge 2 ] && [ "$last" = "2@$attempt 5@$attempt 1@$attempt 7@$attempt" ]'
check "first login asked for any seat" 'has seat.err "seatLink login 0 0"'
check "reconnection asked for the granted seat 1,1" '[ "$(count seat.err "seatLink login 1 1")" -ge 1 ]'
check "first central admitted the seat at 1,1" 'has centralA.out "^login 1 1 from 10\.99\.0\.2$"'
check "second central admitted it once and never again after the logout" \
    '[ "$(count centralB.out "^login 1 1 from 10\.99\.0\.2$")" = 1 ] && has centralB.out "^logout 1 1$"'
check "announcement key ../x ignored" '! has seat.out "announcement key=\.\./x" && has seat.err "announcement key refused"'
ftpclient=$(sed -n 's/^ftpclient //p' "$work/seat.out")
check "no file outside the client folder" '[ -n "$ftpclient" ] && [ ! -e "$ftpclient/../x" ] && [ ! -e "$ftpclient/x" ]'
check "seat session ended" 'has seat.out "^final running 0 attempts [0-9]+ status 7$"'

settings=$(sed -n 's/^settings //p' "$work/seat.out")
stored=$(python3 - "$settings" <<'PY'
import configparser, sys
c = configparser.RawConfigParser()
c.optionxform = str
c.read(sys.argv[1])
print(c.get("Login", "Password").strip('"'))
PY
)
settingsKey=$(sed -n 's/.*SettingsKey, QStringLiteral("\([^"]*\)").*/\1/p' "$here/src/core/AppSettings.cpp")
hexKey=$(printf '%s' "$settingsKey" | head -c 16 | od -An -tx1 | tr -d ' \n')
plain=$(printf '%s' "$stored" | base64 -d | openssl enc -d -aes-128-ecb -nopad -K "$hexKey" | tr -d '\0')
check "stored password is not the typed text" '[ -n "$stored" ] && [ "$stored" != "$typed" ]'
check "stored password decrypts to what was typed" '[ "$plain" = "$typed" ]'

for f in seat.out centralA.out centralB.out; do
    echo "--- $f"
    cat "$work/$f" 2>/dev/null || true
done
if [ $status != 0 ]; then
    for f in seat.err centralA.err centralB.err; do
        echo "--- $f"
        tail -40 "$work/$f" 2>/dev/null || true
    done
fi
[ $status = 0 ] && echo "seat session: listed, chart loaded, logged in, dropped, reconnected to its seat, logged out for good"
exit $status
