#!/bin/bash
# One lesson through the program's windows on a private test LAN of four hosts, each with its own
# HOME and its own X display: the teacher in h1 and students in h2, h3 and h4 (window_node, main's
# start-up and composition) work the launcher and console with the mouse and the keyboard. Every
# click must reach its control: one under another window of the program fails the step. The
# teacher makes a team with a class password and starts the class; two students find the teacher
# and type the password on their login card (the first mistypes it first: refused with "密码错误",
# the field keeps what was typed); a sign-in is answered by both; a third student logs in once the
# teacher has ended and closed the sign-in, and finds the class as it is, with nothing of the
# sign-in shown; an announcement is written on the console, brought back over the launcher by a
# click, and shown on the seats (the second student, on another page, follows its cue); uploads
# are allowed and each student's file is collected; a responder is answered by both, the first
# over the upload panel it left open, and graded 对 and 错; both students' desktops are watched in
# windows side by side, the console's tile menu in sight; on the video page a film played to its
# end, then another played on the seats by the network cinema, leave the page at rest ("未打开视频")
# once the cinema ends; closing the console during the class asks first, and the class's end
# closes the students' last results. Each step leaves a screenshot of the whole screen in SHOT_DIR
# (lesson_<host>_<step>.png).
#   usage: tests/e2e/lesson_windows.sh PATH/TO/window_node SHOT_DIR
set -euo pipefail
node=$(readlink -f "$1")
shots=$(mkdir -p "$2" && readlink -f "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
rm -f "$shots"/lesson_*.png

run_lan() {
    local i pids=() central
    for i in 1 2 3 4; do
        mkdir -p "$work/home$i/runtime"
        chmod 700 "$work/home$i/runtime"
    done
    for i in 2 3; do
        printf 'homework of seat %s\n' "$i" > "$work/home$i/homework$i.txt"
    done
    # The teacher's films: one played on the video page, one played on the seats by the cinema.
    mkdir -p "$work/films"
    ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -c:v libx264 -pix_fmt yuv420p "$work/films/lesson.mp4"
    ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=25 -t 4 -c:v libx264 -pix_fmt yuv420p "$work/films/cinema.mp4"
    in_host 1 env HOME="$work/home1" XDG_RUNTIME_DIR="$work/home1/runtime" QT_QPA_PLATFORM=xcb \
        "$root/scripts/xvfb-display.sh" -s 1920x1080x24 "$node" --role central --address "$HOST_SUBNET.1" \
        --films "$work/films" --shots "$shots" --seconds 520 > "$work/central.out" 2> "$work/central.err" &
    central=$!
    pids+=($central)
    for i in 2 3; do
        in_host $i env HOME="$work/home$i" XDG_RUNTIME_DIR="$work/home$i/runtime" QT_QPA_PLATFORM=xcb \
            "$root/scripts/xvfb-display.sh" -s 1920x1080x24 "$node" --role seat --seat $((i - 1)) \
            --file "$work/home$i/homework$i.txt" --shots "$shots" --seconds 520 \
            > "$work/seat$i.out" 2> "$work/seat$i.err" &
        pids+=($!)
    done
    # The late student starts once the teacher has ended and closed the sign-in.
    (
        until grep -q "^step signin ok$" "$work/central.out" 2>/dev/null; do
            kill -0 "$central" 2>/dev/null || exit 1
            sleep 0.5
        done
        in_host 4 env HOME="$work/home4" XDG_RUNTIME_DIR="$work/home4/runtime" QT_QPA_PLATFORM=xcb \
            "$root/scripts/xvfb-display.sh" -s 1920x1080x24 "$node" --role seat --seat 3 --late \
            --shots "$shots" --seconds 300 > "$work/seat4.out" 2> "$work/seat4.err"
    ) &
    pids+=($!)
    local status=0 pid
    for pid in "${pids[@]}"; do
        wait "$pid" || status=1
    done
    return $status
}
export -f run_lan
export node work shots root

status=0
"$root/scripts/lan.sh" -n 4 -- bash -c run_lan || status=1

check() {
    if ! eval "$2"; then
        echo "FAIL $1"
        status=1
    fi
}
has() { grep -qE -- "$2" "$work/$1"; }
for s in class-started seats-online signin announcement collected responder monitor cinema launcher-closed close-asks; do
    check "teacher: $s" 'has central.out "^step $s ok$"'
done
for i in 2 3; do
    for s in login signin announcement upload responder class-ended; do
        check "student $i: $s" 'has seat$i.out "^step $s ok$"'
    done
    check "student $i: file collected" 'has central.out "^collected .*homework$i\.txt$"'
done
check "student 2: the wrong password was refused, its field kept" 'has seat2.out "^step password-refused ok$"'
check "the late student: logged in after the sign-in ended, no sign-in shown" 'has seat4.out "^step late-login ok$"'
check "no click went to a control under another window" '! grep -h "^covered " "$work"/*.out'
check "the monitor windows lay side by side on the screen" 'has central.out "^monitor windows "'

check "the first responder was graded 对, the second 错" 'has central.out "^graded [0-9]+:1 [0-9]+:0$"'
check "each student saw a grade" 'has seat2.out "^grade [01] rank [12]$" && has seat3.out "^grade [01] rank [12]$"'
db=$(sed -n 's/^database //p' "$work/central.out" | head -1)
check "the ink drawn before closing was saved" '[ -n "$db" ] && [ "$(sqlite3 "$db" "select count(*) from InkOperation")" -ge 1 ]'
check "no QML warnings" '! grep -h "^qml-warning" "$work"/*.out'
for f in central.err seat2.err seat3.err seat4.err; do
    check "$f: no sanitizer report" '! grep -qE "ERROR: AddressSanitizer|runtime error" "$work/$f"'
done
for f in central_signin central_announcement central_collected central_responder central_monitor-side-by-side \
         central_video-played central_cinema-playing central_cinema-ended \
         central_close-unsaved-ink central_close-asks seat1_login-refused seat1_login-password seat2_login-password \
         seat1_signin seat1_announcement seat1_uploaded seat1_responder seat2_signin seat2_announcement-cue \
         seat2_responder seat1_class-ended seat2_class-ended seat3_late-login; do
    check "screenshot $f" '[ -s "$shots/lesson_$f.png" ]'
done

for f in central.out seat2.out seat3.out seat4.out; do
    echo "--- $f"
    cat "$work/$f" 2>/dev/null || true
done
if [ $status != 0 ]; then
    for f in central.err seat2.err seat3.err seat4.err; do
        echo "--- $f"
        tail -60 "$work/$f" 2>/dev/null || true
    done
fi
[ $status = 0 ] && echo "lesson through the windows: password login, sign-in, a late login after it, announcement, upload collected, responder graded, monitor windows side by side, the video page at rest after the cinema, class end; screenshots in $shots"
exit $status
