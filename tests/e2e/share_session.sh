#!/bin/bash
# The teacher's desktop shared with the class across five hosts of a private test LAN, each with
# an X server of its own: h1 runs the central (central_node) beside a painter that shows a moving
# picture with a frame counter on the central's screen; three seats log in from h2, h3 and h4 with
# the program's windows open. The central shares its desktop through the console button's call;
# screenshots of every seat's screen show the central's picture with a counter that advances. h3
# drops 10 % of the group's datagrams and still shows every step of the counter, repaired. A seat
# that logs in from h5 during the share joins it; its wish for a key frame brings one within a
# second. Stopping the share closes every seat's view.
#   usage: tests/e2e/share_session.sh PATH/TO/central_node PATH/TO/seat_client PATH/TO/share_painter
#          PATH/TO/share_counter [SHOT_DIR]
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
painter=$(readlink -f "$3")
counter=$(readlink -f "$4")
shots=${5:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
[ -n "$shots" ] || shots="$work/shots"
mkdir -p "$shots"
shots=$(readlink -f "$shots")

source "$(dirname "$0")/e2e_common.sh"

# A picture of host I's screen, named NAME in the shot folder.
shoot() {
    local i=$1 name=$2 display
    display=$(sed -n 's/^display //p' "$work/seat$i.out" | head -1)
    in_host "$i" env DISPLAY="$display" import -window root "$shots/$name.png" 2>> "$work/shots.err" || true
}

# A picture of host I's screen that shows the central's counter, named NAME: on a loaded machine a
# screenshot can catch the screen between two of its pictures, so up to five are taken, a second
# apart, until one reads (the last one taken is kept either way).
shoot_counter() {
    local i=$1 name=$2 try value
    for try in 1 2 3 4 5; do
        shoot "$i" "$name"
        value=$({ "$counter" "$shots/$name.png" 2>/dev/null || true; } | awk '{print $2}')
        [ "${value:--1}" -gt 0 ] && return 0
        echo "h$i $name: no counter read on try $try" >> "$work/shots.err"
        sleep 1
    done
}

# The programs' own run times only end a run that went wrong: the script ends them (the central's
# quit, the class's end on the seats, then kill). They outlast the longest run the waits allow, well
# beyond the 100 s a quiet machine takes: on a loaded machine the central had run out its time
# before the late seat came to log in.
start_seat() {
    local i=$1
    mkdir -p "$work/home$i"
    in_host "$i" env HOME="$work/home$i" QT_QPA_PLATFORM=xcb \
        "$root/scripts/xvfb-display.sh" -s 800x600x24 "$seat" --password "pw" --seconds 420 --share \
        > "$work/seat$i.out" 2> "$work/seat$i.err" &
}

run_lan() {
    in_host 3 nft -f - <<'NFT'
table inet loss {
    chain in {
        type filter hook input priority 0;
        udp dport 26789 numgen random mod 100 < 10 counter drop
    }
}
NFT
    mkdir -p "$work/home1"
    : > "$work/commands"
    in_host 1 env HOME="$work/home1" QT_QPA_PLATFORM=offscreen "$root/scripts/xvfb-display.sh" -s 640x480x24 \
        bash -c '"$1" 125 450 > "$2" & "$3" --address "$4" --password pw --seconds 440 --rows 2 --columns 3 --commands "$5"' \
        painter "$painter" "$work/paint.out" "$central" "$HOST_SUBNET.1" "$work/commands" \
        > "$work/central.out" 2> "$work/central.err" &
    local central_pid=$!
    wait_for "$work/central.out" "^chart [0-9a-f]{96}$" 40 || return 1
    local i
    for i in 2 3 4; do
        start_seat $i
        wait_for "$work/central.out" "^login 1 $((i - 1)) from " 60 || return 1
    done
    for i in 2 3 4; do
        wait_for "$work/seat$i.out" "^display :" 30 || return 1
    done
    sleep 2
    echo share >> "$work/commands"
    wait_for "$work/central.out" "^share launched " 20 || return 1
    for i in 2 3 4; do
        wait_for "$work/seat$i.out" "^share window 1$" 30 || return 1
        wait_for "$work/seat$i.out" "^shown " 30 || return 1
    done
    sleep 3
    for i in 2 3 4; do shoot_counter $i "seat$i-a"; done
    sleep 2
    for i in 2 3 4; do shoot_counter $i "seat$i-b"; done

    # A student logs in during the share and joins it.
    start_seat 5
    wait_for "$work/central.out" "^login 2 1 from " 60 || return 1
    wait_for "$work/seat5.out" "^share window 1$" 30 || return 1
    wait_for "$work/seat5.out" "^shown " 30 || return 1
    sleep 5
    shoot_counter 5 "seat5-a"

    echo unshare >> "$work/commands"
    wait_for "$work/central.out" "^share started 0 " 10 || return 1
    local ok=1
    for i in 2 3 4 5; do
        wait_for "$work/seat$i.out" "^share window 0$" 20 || ok=0
    done
    for i in 2 3 4 5; do shoot $i "seat$i-after"; done
    echo quit >> "$work/commands"
    wait "$central_pid" 2>/dev/null || true
    in_host 3 nft list table inet loss > "$work/nft.txt" 2>&1 || true
    # The seats see the class end and close by themselves, with what they showed.
    for i in 2 3 4 5; do
        wait_for "$work/seat$i.out" "^share summary " 40 || ok=0
    done
    kill $(ip netns pids h2) $(ip netns pids h3) $(ip netns pids h4) $(ip netns pids h5) 2>/dev/null || true
    wait 2>/dev/null || true
    [ $ok = 1 ]
}
export -f run_lan wait_for shoot shoot_counter start_seat
export central seat painter counter work shots root

status=0
"$root/scripts/lan.sh" -n 5 -- bash -c run_lan || status=1

read_shot() { { "$counter" "$shots/$1.png" 2>/dev/null || true; } | awk '{print $2}'; }

check "the central shared its desktop" 'has central.out "^share stream ssrc [1-9][0-9]* group 2[23][0-9]\.[0-9.]+ size 640x480"'
for i in 2 3 4; do
    a=$(read_shot "seat$i-a"); b=$(read_shot "seat$i-b")
    echo "seat h$i screenshots: counter $a then $b"
    check "h$i's screen shows the central's counter advancing" '[ "${a:--1}" -gt 0 ] && [ "${b:--1}" -gt "$a" ]'
done
a=$(read_shot seat5-a)
echo "seat h5 screenshot: counter $a"
check "h5, logged in during the share, shows it" '[ "${a:--1}" -gt 0 ]'
for i in 2 3 4 5; do
    after=$(read_shot "seat$i-after")
    check "h$i's view closed with the share (no counter on its screen)" '[ "$after" = -1 ]'
done
# A counter step that no seat showed never left the central (the painter can step twice between
# two captures on a loaded machine); every step that one seat showed, every other seat showed too
# between its own first and last picture: what the lossy seat lost was repaired.
cat "$work"/seat[2-5].out | awk '/^shown /{print $2}' | sort -u > "$work/sent"
sent_first=$(sort -n "$work/sent" | head -1); sent_last=$(sort -n "$work/sent" | tail -1)
echo "steps sent $(wc -l < "$work/sent") of $(( ${sent_last:-0} - ${sent_first:-0} + 1 )) painted between $sent_first and $sent_last"
for i in 2 3 4 5; do
    summary=$(grep '^share summary' "$work/seat$i.out" | tail -1)
    echo "h$i $summary"
    first=$(echo "$summary" | sed -n 's/.* first \([0-9]*\).*/\1/p')
    last=$(echo "$summary" | sed -n 's/.* last \([0-9]*\).*/\1/p')
    seen=$(echo "$summary" | sed -n 's/.*share summary seen \([0-9]*\).*/\1/p')
    awk '/^shown /{print $2}' "$work/seat$i.out" | sort -u > "$work/shown$i"
    lost=$(awk -v f="${first:-1}" -v l="${last:-0}" '$1 >= f && $1 <= l' "$work/sent" | comm -23 - "$work/shown$i" | wc -l)
    echo "h$i steps sent but not shown: $lost"
    check "h$i showed every step sent between its first and last picture (${seen:-0} steps)" \
        '[ "$lost" = 0 ] && [ "${seen:-0}" -ge 20 ]'
done
echo "h3 loss: $(grep -o 'packets [0-9]* bytes [0-9]*' "$work/nft.txt" | head -1)"
check "h3 lost datagrams of the group" 'grep -qE "packets [1-9]" "$work/nft.txt"'

# The late seat's first wish for a key frame, as the central took it, and the key frame after it.
wish=$(sed -n 's/^share wish 2 1 \([0-9]*\)$/\1/p' "$work/central.out" | head -1)
key=$(awk -v w="${wish:-0}" '/^share keyframe / && $4 >= w { print $4; exit }' "$work/central.out")
echo "h5 wish at ${wish:-none}, key frame at ${key:-none}"
# (The next captured picture is made a key frame; on a loaded machine under the sanitizers that can
# take a second or two, so the bound is generous: what is checked is that the wish is answered.)
check "h5's key-frame wish brought a key frame (within 5 s)" \
    '[ -n "$wish" ] && [ -n "$key" ] && [ $((key - wish)) -le 5000 ]'
grep '^share stats' "$work/central.out" | tail -1 || true
if [ $status != 0 ]; then
    for f in central.err seat2.err seat3.err seat5.err; do
        echo "--- $f"; tail -30 "$work/$f" 2>/dev/null || true
    done
fi
exit $status
