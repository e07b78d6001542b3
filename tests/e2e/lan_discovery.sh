#!/bin/bash
# Three instances on a private test LAN: h1 runs a central session (3 x 4, two seats online, one
# free), h2 only announces, h3 also sends announcements whose tag is made under another key.
# Every instance must list the two others with host name, version and seats, never itself, and
# never the forged sender.
#   usage: tests/e2e/lan_discovery.sh PATH/TO/dns_peer
set -euo pipefail
peer=$(readlink -f "$1")
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_lan() {
    local i
    for i in 1 2 3; do
        mkdir -p "$work/home$i"
        local extra=()
        [ "$i" = 1 ] && extra=(--session "$HOST_SUBNET.1")
        [ "$i" = 3 ] && extra=(--forge "$HOST_SUBNET.3")
        in_host "$i" env HOME="$work/home$i" "$peer" --seconds 8 --version "1.6.2.$i" "${extra[@]}" \
            > "$work/h$i.out" 2> "$work/h$i.err" &
    done
    wait
}
export -f run_lan
export peer work

"$here/scripts/lan.sh" -n 3 -- bash -c run_lan

status=0
expect() {
    local host=$1 line=$2
    if ! grep -qxF "$line" "$work/$host.out"; then
        echo "FAIL $host did not list: $line"
        status=1
    fi
}
refuse() {
    local host=$1 pattern=$2
    if grep -q -- "$pattern" "$work/$host.out"; then
        echo "FAIL $host listed: $(grep -- "$pattern" "$work/$host.out" | head -1)"
        status=1
    fi
}
central="occupied=2 free=1 port=40002"
plain="occupied=0 free=0 port=0"
expect h1 "heard h2 1.6.2.2 $plain from 10.99.0.2"
expect h1 "heard h3 1.6.2.3 $plain from 10.99.0.3"
expect h2 "heard h1 1.6.2.1 $central from 10.99.0.1"
expect h2 "heard h3 1.6.2.3 $plain from 10.99.0.3"
expect h3 "heard h1 1.6.2.1 $central from 10.99.0.1"
expect h3 "heard h2 1.6.2.2 $plain from 10.99.0.2"
for h in h1 h2 h3; do
    refuse "$h" "^heard $h "
    refuse "$h" "self heard"
    refuse "$h" "forger"
    grep -q "net error=0" "$work/$h.out" || { echo "FAIL $h: socket error"; status=1; }
    grep -qE "forged dropped=[1-9]" "$work/$h.out" || { echo "FAIL $h dropped no forged tag"; status=1; }
    grep -qE "own dropped=[1-9]" "$work/$h.out" || { echo "FAIL $h never heard its own announcement to drop it"; status=1; }
    echo "--- $h"
    cat "$work/$h.out"
done
[ $status = 0 ] && echo "lan discovery: 3 hosts, all listed, none itself, forged tags dropped"
exit $status
