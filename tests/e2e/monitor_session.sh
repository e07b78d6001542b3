#!/bin/bash
# Desktop monitoring across four hosts of a private test LAN, three with an X server of its own:
# the central (seat_map_node) in h1 with the program's windows, seats in h2 and h3 whose screens
# are one colour each (red, blue) and print the remote clicks and keys they get. The teacher works
# the windows with the mouse and keys (xdotool): the seat map's tile menu "监控" opens each seat's
# monitor window, which shows that seat's own colour; a click and typed text reach seat h2 only
# after "允许控制"; closing h3's window ends its stream; "分享" shows h2's desktop on h3's screen;
# h2's program stops 4 s and h4 sends h2's last packet again, unchanged, from h2's address and port,
# once the stream has been quiet 4 s: the central and h3 drop it, and h2 is shown again;
# h2 drops and returns and is watched again; watching h3 while it presents is refused with a
# notice; closing the last window ends the activity and h2's
# stream. Pictures of the windows and screens are kept in SHOT_DIR.
#   usage: tests/e2e/monitor_session.sh PATH/TO/seat_map_node PATH/TO/seat_client [SHOT_DIR]
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/e2e_common.sh"
work_with_shots "${3:-}"

# The seat in host I (its output file seatI[.N]), its screen of COLOUR; EXTRA options follow.
start_seat() {
    local i=$1 colour=$2 out=$3; shift 3
    mkdir -p "$work/home$i"
    in_host "$i" env HOME="$work/home$i" QT_QPA_PLATFORM=xcb \
        "$root/scripts/xvfb-display.sh" -s 800x600x24 "$seat" --password "pw" --seconds 170 --monitor "$colour" "$@" \
        > "$work/$out" 2> "$work/$out.err" &
}

run_lan() {
    mkdir -p "$work/home1" "$work/runtime"
    chmod 700 "$work/runtime"
    : > "$work/commands"
    in_host 1 env HOME="$work/home1" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
        "$root/scripts/xvfb-display.sh" -s 3000x1500x24 \
        "$central" --address "$HOST_SUBNET.1" --seconds 190 --screenshot "$shots/seat_map.png" \
        --commands "$work/commands" --shots "$shots" > "$work/central.out" 2> "$work/central.err" &
    local central_pid=$!
    wait_for "$work/central.out" "^session started" 40 || return 1
    start_seat 2 "#ff0000" seat2.out
    wait_for "$work/central.out" "^login 1 1 from " 60 || return 1
    start_seat 3 "#0000ff" seat3.out --share
    wait_for "$work/central.out" "^login 1 2 from " 60 || return 1
    wait_for "$work/seat2.out" "^display :" 30 || return 1
    wait_for "$work/seat3.out" "^display :" 30 || return 1
    wait_for "$work/central.out" "^screenshot " 20 || return 1

    act watch 1 1
    wait_for "$work/central.out" "^picture 1 1 " 60 || return 1
    act watch 1 2
    wait_for "$work/central.out" "^picture 1 2 " 60 || return 1

    # Without control nothing reaches the seat; with it the click and the keys do.
    act click 1 1 0.1 0.1
    act type 1 1 no
    wait_for "$work/central.out" "^typed 1 1" 30 || return 1
    act control 1 1
    wait_for "$work/central.out" "^control 1 1 1" 20 || return 1
    act click 1 1 0.1 0.1
    wait_for "$work/seat2.out" "^probe press " 20 || return 1
    in_host 2 env DISPLAY="$(display_of seat2.out)" xdotool getmouselocation > "$work/seat2.pointer" 2>&1 || true
    act type 1 1 yes
    wait_for "$work/seat2.out" "^probe key s" 30 || return 1

    # h3's window closed: its stream ends. h2 shared: h3's screen shows h2's desktop.
    act close 1 2
    wait_for "$work/seat3.out" "^monitor started 0" 20 || return 1
    act share 1 1
    wait_for "$work/central.out" "^shared 1 1 2" 20 || return 1
    # h4 listens to h2's stream on its group from now on.
    local group
    group=$(sed -n 's/.*MonitorSlave Launch "\([0-9.]*\)".*/\1/p' "$work/seat2.out.err" | head -1)
    in_host 4 python3 "$root/tests/e2e/address_forger.py" --group "$group" --port 26789 --source "$HOST_SUBNET.2" \
        --attack replay --quiet 4 --seconds 30 > "$work/forger.out" 2>&1 &
    wait_for "$work/seat3.out" "^share window 1$" 30 || return 1
    sleep 4
    shoot 3 seat3.out seat3-presents-seat2

    # h2's program stops for 4 s in the middle of its stream and goes on; h4 sends h2's last packet
    # again, unchanged, from h2's address and port, once the stream has been quiet 4 s. The central
    # and h3 had let go of the stream's slots by then: the packet is dropped, and h2 is shown again.
    wait_for "$work/forger.out" "^forge replay start" 20 || return 1
    local pid seat_pid="" frames
    for pid in $(ip netns pids h2); do
        [ "$(cat /proc/$pid/comm 2>/dev/null)" = seat_client ] && seat_pid=$pid
    done
    act frames 1 1
    wait_for "$work/central.out" "^frames 1 1 " 10 || return 1
    kill -STOP $seat_pid
    wait_for "$work/forger.out" "^forge replay end" 10 || true
    kill -CONT $seat_pid
    # Pictures of h2 come again (a still screen sends about one a second).
    for _ in $(seq 100); do
        act frames 1 1
        sleep 0.2
        frames=$(sed -n 's/^frames 1 1 //p' "$work/central.out")
        [ "$(echo "$frames" | tail -1)" -ge $(( $(echo "$frames" | head -1) + 2 )) ] 2>/dev/null && break
    done
    # h3 presents h2's desktop: the tile menu's watch of h3 is refused with a notice.
    act watch 1 2
    wait_for "$work/central.out" "^watch 1 2 window 0" 20 || return 1

    # h2 drops and returns: the watch goes on with a new stream.
    kill $(ip netns pids h2) 2>/dev/null || true
    wait_for "$work/central.out" "^offline 1 1" 30 || return 1
    start_seat 2 "#ff0000" seat2b.out
    wait_for "$work/seat2b.out" "^monitor started 1" 60 || return 1
    local count
    for _ in $(seq 300); do
        count=$(grep -cE "^frame 1 1 id " "$work/central.out" || true)
        [ "$count" -ge 2 ] && break
        sleep 0.1
    done

    # Closing the last window ends the activity and h2's stream.
    act close 1 1
    wait_for "$work/central.out" "^monitor started 0 kind 0" 20 || true
    wait_for "$work/seat2b.out" "^monitor started 0" 20 || true
    wait_for "$work/seat3.out" "^share window 0$" 20 || true
    act quit
    wait "$central_pid" 2>/dev/null || true
    kill $(ip netns pids h2) $(ip netns pids h3) $(ip netns pids h4) 2>/dev/null || true
    wait 2>/dev/null || true
}
export -f run_lan wait_for shoot start_seat display_of act
export central seat work shots root

status=0
"$root/scripts/lan.sh" -n 4 -- bash -c run_lan || status=1

colour_of() { sed -n "s/^picture $1 $2 \([0-9]*\) \([0-9]*\) \([0-9]*\) .*/\1 \2 \3/p" "$work/central.out" | head -1; }
reddish() { set -- $1; [ "${1:-0}" -gt 170 ] && [ "${2:-255}" -lt 90 ] && [ "${3:-255}" -lt 90 ]; }
blueish() { set -- $1; [ "${1:-255}" -lt 90 ] && [ "${2:-255}" -lt 90 ] && [ "${3:-0}" -gt 170 ]; }

c11=$(colour_of 1 1); c12=$(colour_of 1 2)
echo "central's window of h2: ${c11:-none}; of h3: ${c12:-none}"
check "the tile menu opened h2's monitor window" 'has central.out "^watch 1 1 window 1$"'
check "the tile menu opened h3's monitor window" 'has central.out "^watch 1 2 window 1$"'
check "h2's window shows h2's red screen" 'reddish "$c11"'
check "h3's window shows h3's blue screen" 'blueish "$c12"'
keys=$(sed -n 's/^probe key //p' "$work/seat2.out" | tr -d '\n')
presses=$(grep -c "^probe press " "$work/seat2.out" || true)
press=$(grep -m1 "^probe press " "$work/seat2.out" || true)
echo "h2 got keys '$keys', $presses press(es): $press; pointer: $(cat "$work/seat2.pointer" 2>/dev/null)"
check "without control nothing reached h2, with it the typed text did" '[ "$keys" = yes ]'
check "one click reached h2, at a tenth of its screen" '[ "$presses" = 1 ] && echo "$press" | grep -qE "^probe press (7[6-9]|8[0-4]) (5[6-9]|6[0-4]) 1$"'
check "h2's pointer sits where the teacher clicked" 'grep -qE "^x:(7[6-9]|8[0-4]) y:(5[6-9]|6[0-4]) " "$work/seat2.pointer"'
replay=$(grep -m1 "^forge replay frame" "$work/forger.out" 2>/dev/null || true)
echo "h4 sent again: ${replay:-nothing}; the central's pictures of h2 around the stop: $(sed -n 's/^frames 1 1 //p' "$work/central.out" | sed -n '1p;$p' | tr '\n' ' ')"
check "h4 sent h2's last packet again after 4 s of quiet" '[ -n "$replay" ]'
check "h2, stopped 4 s, was shown again" \
    'f=$(sed -n "s/^frames 1 1 //p" "$work/central.out"); [ "$(echo "$f" | tail -1)" -ge $(( $(echo "$f" | head -1) + 2 )) ]'
check "closing h3's window ended h3's stream" 'has seat3.out "^monitor started 0"'
check "the share reached h3" 'has seat3.out "^share window 1$"'
check "watching h3 while it presents h2 was refused with a notice" 'has central.out "^notice 分享中$" && has central.out "^watch 1 2 window 0$"'
shot3=$(convert "$shots/seat3-presents-seat2.png" -format "%[fx:int(255*p{400,300}.r)] %[fx:int(255*p{400,300}.g)] %[fx:int(255*p{400,300}.b)]" info: 2>/dev/null || true)
echo "h3's screen while presenting: ${shot3:-none}"
check "h3's screen shows h2's red desktop" 'reddish "$shot3"'
ids=$(sed -n 's/^frame 1 1 id //p' "$work/central.out" | sort -u | wc -l)
check "h2, back after a drop, was watched again on a new stream" '[ "$ids" -ge 2 ] && has seat2b.out "^monitor started 1"'
check "closing the last window ended the activity" 'has central.out "^monitor started 0 kind 0$"'
check "and h2's stream" 'has seat2b.out "^monitor started 0"'
check "and h3's presentation" 'has seat3.out "^share window 0$"'
check "the monitor window loaded without warnings" '! has central.out "^qml-warning.*(MonitorDesktop_View|SeatHost_Page)"'

show_outputs "central.out seat2.out seat3.out seat2b.out forger.out" "central.out.err central.err seat2.out.err seat3.out.err seat2b.out.err"
exit $status
