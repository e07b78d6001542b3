#!/bin/bash
# Camera monitoring across three hosts of a private test LAN, each with an X server of its own: the
# central (seat_map_node) in h1 with the program's windows and a test camera "Desk" (smptebars),
# seats in h2 and h3 with the cameras "Front" (testsrc, 320x240) and "Back" (testsrc2, 256x144),
# h2 also with "Gone", a picture file that is removed before the teacher chooses it. The teacher
# works the windows with the mouse (xdotool): the seat map's tile menu "摄像头" opens h2's camera
# window, which shows h2's Front camera; the chooser switches to Back, whose picture follows; a
# late 176 of the earlier run (sent by h2 once the new run streams) changes nothing; "Gone" does
# not open: h2 tells its user and sends no 176, and choosing Front again streams again; closing the
# window ends the activity; the console's camera page shares "Desk" with both seats, whose screens
# show it, and "停止" ends the share. The pictures are compared with the test sources' own first
# frames as a camera presents them (mirrored left to right); the pictures of the windows and
# screens are kept in SHOT_DIR.
#   usage: tests/e2e/camera_session.sh PATH/TO/seat_map_node PATH/TO/seat_client [SHOT_DIR]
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
rm -f "$shots"/*.png

source "$(dirname "$0")/e2e_common.sh"

front="testsrc=size=320x240:rate=15"
back="testsrc2=size=256x144:rate=15"
desk="smptebars=size=320x240:rate=15"
# The first frame of each test source as a camera presents it (mirrored left to right), at the
# size the pictures are compared at.
for source in front back desk; do
    ffmpeg -nostdin -loglevel error -f lavfi -i "${!source}" -vf hflip,scale=160:120 -frames:v 1 -y "$work/$source.png"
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

# The seat in host I (its output file seatI.out); EXTRA options follow.
start_seat() {
    local i=$1; shift
    in_host "$i" env HOME="$work/home$i" QT_QPA_PLATFORM=xcb \
        "$root/scripts/xvfb-display.sh" -s 1280x960x24 "$seat" --password "pw" --seconds 320 --share --camera "$@" \
        > "$work/seat$i.out" 2> "$work/seat$i.out.err" &
}
display_of() { sed -n 's/^display //p' "$work/$1" | head -1; }
# A picture of host I's screen (display from output file OUT), named NAME in the shot folder.
shoot() {
    in_host "$1" env DISPLAY="$(display_of "$2")" import -window root "$shots/$3.png" 2>> "$work/shots.err" || true
}
command() { echo "$*" >> "$work/commands"; }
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
        "$central" --address "$HOST_SUBNET.1" --seconds 330 --screenshot "$shots/seat_map.png" \
        --commands "$work/commands" --camera --shots "$shots" > "$work/central.out" 2> "$work/central.err" &
    local central_pid=$!
    wait_for "$work/central.out" "^session started" 40 || return 1
    start_seat 2 --camera-stale
    wait_for "$work/central.out" "^login 1 1 from " 60 || return 1
    start_seat 3
    wait_for "$work/central.out" "^login 1 2 from " 60 || return 1
    wait_for "$work/seat2.out" "^display :" 30 || return 1
    wait_for "$work/seat3.out" "^display :" 30 || return 1
    wait_for "$work/central.out" "^screenshot " 20 || return 1
    # The session's start asked every seat for its cameras.
    wait_for "$work/central.out" "^cameras 1 1 3 " 60 || return 1

    # h2's first camera, then its second under a new run.
    command watch 1 1
    wait_for "$work/central.out" "^stream 1 1 id [0-9]+ camera 0$" 60 || return 1
    command picture 1 1 window-front
    wait_for "$work/central.out" "^picture 1 1 " 90 || return 1
    command camera 1 1 1
    wait_for "$work/central.out" "^stream 1 1 id [0-9]+ camera 1$" 60 || return 1
    command picture 1 1 window-back
    wait_for "$work/central.out" "^picture 1 1 .*window-back" 90 || return 1
    wait_for "$work/seat2.out" "^camera view run [0-9]+ fits " 60 || true
    shoot 2 seat2.out seat2-watched

    # The late 176 of the first run, then the teacher's query: its answer follows the 176 on
    # h2's link, so the 176 was handled once the list arrives.
    wait_for "$work/seat2.out" "^stale sent run " 60 || return 1
    streams 1 1 > "$work/streams-before-stale"
    local lists
    lists=$(grep -c "^cameras 1 1 " "$work/central.out" || true)
    command query 1 1
    wait_more "^cameras 1 1 3 " "$lists" 90 || return 1
    streams 1 1 > "$work/streams-after-stale"
    command picture 1 1 window-back-after-stale
    wait_for "$work/central.out" "^picture 1 1 .*window-back-after-stale" 90 || return 1

    # "Gone" no longer opens: h2 tells its user and sends no 176 up to its next camera list.
    rm -f "$gone"
    command camera 1 1 2
    wait_for "$work/seat2.out" "^notice 摄像头打开失败: Gone" 60 || return 1
    streams 1 1 > "$work/streams-before-gone"
    command query 1 1
    wait_for "$work/central.out" "^cameras 1 1 2 " 90 || return 1
    streams 1 1 > "$work/streams-after-gone"
    # Front again streams again.
    command camera 1 1 0
    wait_more "^stream 1 1 id [0-9]+ camera 0$" 1 60 || return 1
    command picture 1 1 window-front-again
    wait_for "$work/central.out" "^picture 1 1 .*window-front-again" 90 || return 1

    # Closing the window ends the watch and the activity.
    command close 1 1
    wait_for "$work/central.out" "^camera started 0 kind 0$" 30 || return 1
    wait_for "$work/seat2.out" "^camera started 0 " 30 || return 1

    # The teacher's own camera shared from the console's camera page.
    command page
    wait_for "$work/central.out" "^page cameras " 60 || return 1
    command present
    wait_for "$work/central.out" "^present sharing 1" 30 || return 1
    wait_for "$work/seat2.out" "^share window 1$" 60 || return 1
    wait_for "$work/seat3.out" "^share window 1$" 60 || return 1
    shoot_until 2 seat2-shows-desk desk front 60 || true
    shoot_until 3 seat3-shows-desk desk front 60 || true
    command pagestop
    wait_for "$work/central.out" "^page stopped sharing 0" 30 || true
    wait_for "$work/seat2.out" "^share window 0$" 30 || true
    wait_for "$work/seat3.out" "^share window 0$" 30 || true
    command quit
    wait "$central_pid" 2>/dev/null || true
    kill $(ip netns pids h2) $(ip netns pids h3) 2>/dev/null || true
    wait 2>/dev/null || true
}
export -f run_lan wait_for wait_more shoot shoot_until resembles difference start_seat display_of command streams
export central seat work shots root gone

status=0
"$root/scripts/lan.sh" -n 3 -- bash -c run_lan || status=1

picture_size() { sed -n "s/^picture 1 1 \([0-9]*\) \([0-9]*\) .*$1.png$/\1x\2/p" "$work/central.out" | head -1; }
echo "pictures: front $(picture_size window-front), back $(picture_size window-back), front again $(picture_size window-front-again)"
check "the tile menu opened h2's camera window" 'has central.out "^watch 1 1 window 1$"'
check "the window shows h2's Front camera at its size" '[ "$(picture_size window-front)" = 320x240 ] && resembles "$shots/window-front.png" front back'
check "the chooser switched to Back under a new stream" 'has central.out "^chosen 1 1 1$" && [ "$(picture_size window-back)" = 256x144 ] && resembles "$shots/window-back.png" back front'
check "h2's user saw the watched camera in the view on the top page, inside the screen" '[ "$(grep -c "^camera view run [0-9]* fits 1$" "$work/seat2.out")" -ge 3 ] && ! has seat2.out "^camera view run [0-9]* fits 0$"'
check "h2 streamed each camera under a run of its own" '[ "$(grep -c "^camera launched run " "$work/seat2.out")" -ge 3 ]'
check "the late 176 of the first run took no new stream" '[ "$(cat "$work/streams-before-stale" 2>/dev/null)" = 2 ] && [ "$(cat "$work/streams-after-stale" 2>/dev/null)" = 2 ]'
check "and Back's picture went on" '[ "$(picture_size window-back-after-stale)" = 256x144 ] && resembles "$shots/window-back-after-stale.png" back front'
check "a camera that does not open was told to h2's user" 'has seat2.out "^notice 摄像头打开失败: Gone$"'
check "and sent no 176" '[ -n "$(cat "$work/streams-before-gone" 2>/dev/null)" ] && [ "$(cat "$work/streams-before-gone")" = "$(cat "$work/streams-after-gone" 2>/dev/null)" ]'
check "Front streamed again after it" '[ "$(picture_size window-front-again)" = 320x240 ] && resembles "$shots/window-front-again.png" front back'
check "closing the window ended the watch and h2's camera" 'has central.out "^camera started 0 kind 0$" && has seat2.out "^camera started 0 "'
check "the camera page listed the teacher's camera" 'has central.out "^page cameras 1$"'
check "视像展台 shared it" 'has central.out "^present sharing 1$"'
check "h2's screen shows the teacher's camera" '[ -s "$shots/seat2-shows-desk.png" ] && resembles "$shots/seat2-shows-desk.png" desk front'
check "h3's screen shows the teacher's camera" '[ -s "$shots/seat3-shows-desk.png" ] && resembles "$shots/seat3-shows-desk.png" desk front'
check "停止 ended the share on both seats" 'has central.out "^page stopped sharing 0$" && has seat2.out "^share window 0$" && has seat3.out "^share window 0$"'
check "the camera windows and page loaded without warnings" '! has central.out "^qml-warning.*(MonitorCamera_View|Camera_Page|SeatHost_Page)"'

for f in central.out seat2.out seat3.out; do
    echo "--- $f"
    grep -vE "^(progress|stage|shown) " "$work/$f" 2>/dev/null | head -80 || true
done
if [ $status != 0 ]; then
    for f in central.err seat2.out.err seat3.out.err; do
        echo "--- $f"; tail -30 "$work/$f" 2>/dev/null || true
    done
fi
exit $status
