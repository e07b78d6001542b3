#!/bin/bash
# Camera monitoring across four hosts of a private test LAN, each with an X server of its own: the
# central (seat_map_node) in h1 with the program's windows and a test camera "Desk" (a page of text),
# seats in h2, h3 and h4 with the cameras "Front" (testsrc, 320x240) and "Back" (testsrc2,
# 256x144), h2 also with "Gone", a picture file that is removed before the teacher chooses it.
# The session's camera query lists each seat's cameras with the side they face. The teacher works
# the windows with the mouse (xdotool): the seat map's tile menu "摄像头" opens h2's camera window,
# which shows h2's Front camera; the chooser switches to Back, whose picture follows; a late 176 of
# the earlier run (sent by h2 once the new run streams) changes nothing; "Gone" does not open: h2
# tells its user and sends no 176, and choosing Front again streams again; closing the window ends
# the activity; the console's camera page shares "Desk", a page of text under a document camera,
# with the three seats, whose screens show it, and "停止" ends the share. The pictures are
# compared with the test sources' own first frames and with their mirror: what the teacher watches
# and what the seats show reads left to right, as the camera sees it. The pictures of the windows
# and screens are kept in SHOT_DIR.
#   usage: tests/e2e/camera_session.sh PATH/TO/seat_map_node PATH/TO/seat_client [SHOT_DIR]
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/e2e_common.sh"
work_with_shots "${3:-}"

front="testsrc=size=320x240:rate=15"
back="testsrc2=size=256x144:rate=15"
# A page of text with a red margin on its left, as it lies under the teacher's document camera.
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
line() { echo "drawtext=fontfile=$font:fontcolor=black:fontsize=$1:x=90:y=$2:text=$3"; }
desk="color=c=white:size=640x480:rate=15,drawbox=x=0:y=0:w=64:h=480:color=red:t=fill,$(line 44 40 'Chapter 3  Light'),$(line 30 120 'Light travels in straight lines.'),$(line 30 170 'A shadow forms where it is blocked.'),$(line 30 220 'Page 42')"
# The first frame of each test source as the camera sees it, and its mirror, at the size the
# pictures are compared at.
for source in front back desk; do
    ffmpeg -nostdin -loglevel error -f lavfi -i "${!source}" -vf scale=160:120 -frames:v 1 -y "$work/$source.png"
    ffmpeg -nostdin -loglevel error -f lavfi -i "${!source}" -vf hflip,scale=160:120 -frames:v 1 -y "$work/$source-mirrored.png"
done
gone="$work/gone.png"
convert -size 64x48 xc:darkcyan "$gone"

# The settings of a host's HOME with its test cameras.
cameras() {
    mkdir -p "$work/home$1/Documents/VorelindKestranelData"
    printf '[Camera]\nTestSources="%s"\n' "$2" > "$work/home$1/Documents/VorelindKestranelData/config.ini"
}
cameras 1 "Desk=$desk"
cameras 2 "Front@front=$front|Back@back=$back|Gone=movie=$gone,loop=0"
cameras 3 "Front@front=$front|Back@back=$back"
cameras 4 "Front@front=$front|Back@back=$back"

# The seat in host I (its output file seatI.out); EXTRA options follow.
start_seat() {
    local i=$1; shift
    in_host "$i" env HOME="$work/home$i" QT_QPA_PLATFORM=xcb \
        "$root/scripts/xvfb-display.sh" -s 1280x960x24 "$seat" --password "pw" --seconds 480 --share --camera "$@" \
        > "$work/seat$i.out" 2> "$work/seat$i.out.err" &
}
# Until the central printed more than COUNT lines matching PATTERN (at most SECONDS).
wait_more() {
    local pattern=$1 count=$2 seconds=$3
    for _ in $(seq $((seconds * 10))); do
        [ "$(grep -cE -- "$pattern" "$work/central.out" || true)" -gt "$count" ] && return 0
        sleep 0.1
    done
    echo "FAIL timed out waiting for more than $count of '$pattern' in central.out"
    return 1
}
# The stream ids the central took for seat R C so far.
streams() { grep -cE "^stream $1 $2 id " "$work/central.out" || true; }
# Root mean square difference (0 to 1) of picture A and reference R.
difference() {
    local small
    small=$(mktemp --suffix=.png -p "$work")
    convert "$1" -resize '160x120!' "$small" 2>/dev/null
    compare -metric RMSE "$small" "$2" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
    rm -f "$small"
}
# Whether picture A resembles the reference R more than the other reference O, and closely.
resembles() {
    local own other
    own=$(difference "$1" "$work/$2.png"); other=$(difference "$1" "$work/$3.png")
    echo "  $(basename "$1"): $own from $2, $other from $3"
    awk -v a="${own:-1}" -v b="${other:-0}" 'BEGIN { exit !(a < 0.45 && a < b / 2) }'
}
# The central's window of seat 1 1 until its picture NAME resembles reference R rather than O (at
# most TRIES pictures; a picture taken while a lost frame is repaired may show its damage).
picture_until() {
    local name=$1 ref=$2 other=$3 tries=$4 count
    for _ in $(seq "$tries"); do
        count=$(grep -c "^picture 1 1 .*/$name.png$" "$work/central.out" || true)
        act picture 1 1 "$name"
        wait_more "^picture 1 1 .*/$name.png$" "$count" 90 || return 1
        resembles "$shots/$name.png" "$ref" "$other" > /dev/null && return 0
    done
    return 1
}
# Host I's screen until it shows the picture of reference R rather than O (at most SECONDS).
shoot_until() {
    local i=$1 name=$2 ref=$3 other=$4 seconds=$5
    for _ in $(seq "$seconds"); do
        shoot "$i" "seat$i.out" "$name"
        [ -s "$shots/$name.png" ] && resembles "$shots/$name.png" "$ref" "$other" > /dev/null && return 0
        sleep 1
    done
    return 1
}

run_lan() {
    mkdir -p "$work/runtime"
    chmod 700 "$work/runtime"
    : > "$work/commands"
    in_host 1 env HOME="$work/home1" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
        "$root/scripts/xvfb-display.sh" -s 3000x1500x24 \
        "$central" --address "$HOST_SUBNET.1" --seconds 500 --screenshot "$shots/seat_map.png" \
        --commands "$work/commands" --camera --shots "$shots" > "$work/central.out" 2> "$work/central.err" &
    local central_pid=$!
    wait_for "$work/central.out" "^session started" 40 || return 1
    start_seat 2 --camera-stale
    wait_for "$work/central.out" "^login 1 1 from " 60 || return 1
    start_seat 3
    wait_for "$work/central.out" "^login 1 2 from " 60 || return 1
    start_seat 4
    wait_for "$work/central.out" "^login 1 3 from " 60 || return 1
    for i in 2 3 4; do
        wait_for "$work/seat$i.out" "^display :" 30 || return 1
    done
    wait_for "$work/central.out" "^screenshot " 20 || return 1
    # The session's start asked every seat for its cameras.
    wait_for "$work/central.out" "^cameras 1 1 3 " 60 || return 1

    # h2's first camera, then its second under a new run.
    act watch 1 1
    wait_for "$work/central.out" "^stream 1 1 id [0-9]+ camera 0$" 60 || return 1
    picture_until window-front front back 5 || true
    act camera 1 1 1
    wait_for "$work/central.out" "^stream 1 1 id [0-9]+ camera 1$" 60 || return 1
    picture_until window-back back front 5 || true
    wait_for "$work/seat2.out" "^camera view run [0-9]+ fits " 60 || true
    shoot 2 seat2.out seat2-watched

    # The late 176 of the first run, then the teacher's query: its answer follows the 176 on
    # h2's link, so the 176 was handled once the list arrives.
    wait_for "$work/seat2.out" "^stale sent run " 60 || return 1
    streams 1 1 > "$work/streams-before-stale"
    local lists
    lists=$(grep -c "^cameras 1 1 " "$work/central.out" || true)
    act query 1 1
    wait_more "^cameras 1 1 3 " "$lists" 90 || return 1
    streams 1 1 > "$work/streams-after-stale"
    picture_until window-back-after-stale back front 5 || true

    # "Gone" no longer opens: h2 tells its user and sends no 176 up to its next camera list.
    rm -f "$gone"
    act camera 1 1 2
    wait_for "$work/seat2.out" "^notice 摄像头打开失败: Gone" 60 || return 1
    streams 1 1 > "$work/streams-before-gone"
    act query 1 1
    wait_for "$work/central.out" "^cameras 1 1 2 " 90 || return 1
    streams 1 1 > "$work/streams-after-gone"
    # Front again streams again.
    act camera 1 1 0
    wait_more "^stream 1 1 id [0-9]+ camera 0$" 1 60 || return 1
    picture_until window-front-again front back 5 || true

    # Closing the window ends the watch and the activity.
    act close 1 1
    wait_for "$work/central.out" "^camera started 0 kind 0$" 30 || return 1
    wait_for "$work/seat2.out" "^camera started 0 " 30 || return 1

    # The teacher's own camera shared from the console's camera page.
    act page
    wait_for "$work/central.out" "^page cameras " 60 || return 1
    act present
    wait_for "$work/central.out" "^present sharing 1" 30 || return 1
    for i in 2 3 4; do
        wait_for "$work/seat$i.out" "^share window 1$" 60 || return 1
    done
    for i in 2 3 4; do
        shoot_until "$i" "seat$i-shows-desk" desk front 60 || true
    done
    act pagestop
    wait_for "$work/central.out" "^page stopped sharing 0" 30 || true
    for i in 2 3 4; do
        wait_for "$work/seat$i.out" "^share window 0$" 30 || true
    done
    act quit
    wait "$central_pid" 2>/dev/null || true
    kill $(ip netns pids h2) $(ip netns pids h3) $(ip netns pids h4) 2>/dev/null || true
    wait 2>/dev/null || true
}
export -f run_lan wait_for wait_more picture_until shoot shoot_until resembles difference start_seat display_of act streams
export central seat work shots root gone

status=0
"$root/scripts/lan.sh" -n 4 -- bash -c run_lan || status=1

picture_size() { sed -n "s/^picture 1 1 \([0-9]*\) \([0-9]*\) .*\/$1.png$/\1x\2/p" "$work/central.out" | tail -1; }
echo "pictures: front $(picture_size window-front), back $(picture_size window-back), front again $(picture_size window-front-again)"
check "the session's query listed each seat's cameras with their sides" 'has central.out "^cameras 1 1 3 Front \(正面\)\|Back \(背面\)\|Gone \(-\)$" && has central.out "^cameras 1 2 2 Front \(正面\)\|Back \(背面\)$"'
check "the tile menu opened h2's camera window" 'has central.out "^watch 1 1 window 1$"'
check "the window shows h2's Front camera at its size" '[ "$(picture_size window-front)" = 320x240 ] && resembles "$shots/window-front.png" front back'
check "and as the camera sees it, not mirrored" 'resembles "$shots/window-front.png" front front-mirrored'
check "the chooser switched to Back under a new stream" 'has central.out "^chosen 1 1 1$" && [ "$(picture_size window-back)" = 256x144 ] && resembles "$shots/window-back.png" back front'
check "h2's user saw the watched camera in the view on the top page, inside the screen" '[ "$(grep -c "^camera view run [0-9]* fits 1$" "$work/seat2.out")" -ge 3 ] && ! has seat2.out "^camera view run [0-9]* fits 0$"'
check "h2 streamed each camera under a run of its own" '[ "$(grep -c "^camera launched run " "$work/seat2.out")" -ge 3 ]'
check "the late 176 of the first run took no new stream" '[ "$(cat "$work/streams-before-stale" 2>/dev/null)" = 2 ] && [ "$(cat "$work/streams-after-stale" 2>/dev/null)" = 2 ]'
check "查询 listed h2's cameras again, Back marked as watched" 'has central.out "^cameras 1 1 3 Front \(正面\)\|Back \(背面\) 监控中\|Gone \(-\)$"'
check "and Back's picture went on" '[ "$(picture_size window-back-after-stale)" = 256x144 ] && resembles "$shots/window-back-after-stale.png" back front'
check "a camera that does not open was told to h2's user" 'has seat2.out "^notice 摄像头打开失败: Gone$"'
check "and sent no 176" '[ -n "$(cat "$work/streams-before-gone" 2>/dev/null)" ] && [ "$(cat "$work/streams-before-gone")" = "$(cat "$work/streams-after-gone" 2>/dev/null)" ]'
check "Front streamed again after it" '[ "$(picture_size window-front-again)" = 320x240 ] && resembles "$shots/window-front-again.png" front back'
check "closing the window ended the watch and h2's camera" 'has central.out "^camera started 0 kind 0$" && has seat2.out "^camera started 0 "'
check "the camera page listed the teacher's camera" 'has central.out "^page cameras 1$"'
check "视像展台 shared it" 'has central.out "^present sharing 1$"'
for i in 2 3 4; do
    check "h$i's screen shows the teacher's camera" '[ -s "$shots/seat$i-shows-desk.png" ] && resembles "$shots/seat$i-shows-desk.png" desk front'
    check "h$i's screen shows the page of text reading left to right" 'resembles "$shots/seat$i-shows-desk.png" desk desk-mirrored'
done
check "停止 ended the share on the three seats" 'has central.out "^page stopped sharing 0$" && has seat2.out "^share window 0$" && has seat3.out "^share window 0$" && has seat4.out "^share window 0$"'
check "the camera windows and page loaded without warnings" '! has central.out "^qml-warning.*(MonitorCamera_View|Camera_Page|SeatHost_Page)"'

show_outputs "central.out seat2.out seat3.out seat4.out" "central.err seat2.out.err seat3.out.err seat4.out.err"
exit $status
