#!/bin/bash
# The teacher's live video of a 1920 x 1080, 30 fps file with sound to a few seats on a private
# test LAN (scripts/lan.sh): the central (central_node, the program's composition) in h1, the seats
# (seat_client --live, the program's composition with its windows on an X server of its own) in
# h2.., each host with a sound server of its own (tests/support/pulse-sinks.sh). The file is made
# here with ffmpeg: testsrc2 with a light flash picture every 2 s and a 1 kHz tone (wavering by 50
# Hz, which Speex's variable rate needs to keep it) that starts with each flash and lasts 1 s, over
# a soft 440 Hz hum that never stops (50 dB below full scale, under the seats' onset threshold), so
# that a silent moment in a sink is a hole. The flashes come in four shades, one after the other,
# so that a flash on a seat can be told from the ones 2, 4 and 6 s before it. Printed:
#   - the central's CPU while it re-encodes and sends the file (user + system time over the play
#     window as a share of one core; the file's pictures are scaled to 1280 x 720 before encoding);
#   - each seat's CPU while it plays it;
#   - the picture-to-sound offset on every seat: each tone onset as the seat's player writes it
#     (plus what the output still held) against the flash shown nearest to it; a table of every
#     onset by its second in the film, and p50, p95 and the largest, per seat and over all seats,
#     of the onsets from the film's second 1 on. Goal: within +-80 ms on every seat;
#   - beside it each seat's sound: how often its speaker ran dry (a hole of 20 ms or more) after the
#     sound's first half second and the longest such hole (goal on a clean network: none), the
#     same over the whole stream, and the holes in what the player wrote (sound given up);
#   - the central's own sound as its sink played it (recorded from the monitors of its sound
#     server's sinks): the silent 10 ms blocks from the film's first sound to its last, and in how
#     many of its half-seconds they fell (goal: none, as a local play of the file), with the
#     longest silent stretches and the second of the sound each began at; for a live video beside
#     it, from the central's last figures, the longest its player went without handing sound on
#     and the blocks its own output had no room for (not played there);
#   - each seat's delay behind the central: each flash as the seat showed it against the same
#     flash as the central showed it; p50, p95 and the largest per seat and over all seats.
# The machine is shared: the load average is printed beside the figures.
# A null sink that nothing else plays to or records from wakes only every two seconds, and a new
# output on it starts playing only at its next wake-up: up to 2 s that the seats' pictures wait for
# their sound at the start. With SEAT_SINK_LATENCY_MS set, each seat's sink is recorded with that
# latency (to nowhere), which keeps it awake as a sound card is: the seats' delay is then the
# program's own.
# A busy teacher's PC: with LOAD_CORES set (a taskset list, e.g. 6,7) the central's host (the
# central, its sound server and the recorders of its sinks) runs on those cores only, and from the
# play's start to its end BUSY_LOOPS busy loops (default: one per core of the list) run on them too,
# so that they are saturated. SEAT_CORES puts the seats' hosts on cores of their own (the same list
# puts the whole class on the teacher's cores). With LOCAL_PLAY=1 the central does not broadcast:
# its video page plays the file on its own PC (the seats stay logged in and idle), the baseline for
# the central's own sound at the same load. With WINDOW=1 the central opens the program's windows
# on an X server of its own, as the program does (its launcher, and the console on the video page,
# which draws the film): the teacher's PC as the teacher runs it, the X server on its cores too.
# RECORD_CORES (a taskset list) puts the recorders of the central's sinks on cores of their own, so
# that the measure takes nothing from the teacher's cores.
# A seat held up, as a busy PC (a virus scan, swapping) holds a program up: with HOLD_SEAT set (a
# host, e.g. 3 for the second seat) that seat's seat_client is stopped (SIGSTOP) and resumed
# (SIGCONT) on the schedule HOLDS ("SECOND:LENGTH ...", the film's second as the seat shows it;
# default: 3 s at 40, 6 s at 70, three of 1.5 s 4 s apart, then 10 s at 110, for a film of 150 s or
# more). Printed for each stop: the longest time its player wrote no sound from the stop until the
# next one and what its log says it skipped; for the seat, the sound written and its longest
# silence.
# The real program: with PROGRAM=1 every host runs the program itself (kestranel, what ./run.sh
# builds), each on an X server (SCREEN, default 1920x1080) and a sound server of its own, and the bench works it
# through its windows with the mouse and the keyboard (xdotool), as a teacher and students do: the
# teacher's launcher, 集控, a new team in the editor (its three seats user1..user3) with a class
# password, 上课; each student's launcher, 协作, 连接 on the teacher found, the seat's cell, the
# password, 登录; then the teacher's console: 视频, 网络影院, the seat choice (every seat of the class
# ticked, as it opens) and 确定, 打开文件 and the film's path typed into the file dialog (with
# LOCAL_PLAY=1: no 网络影院, the file played on the teacher's page alone), and 结束影院 after the
# film. The places clicked are those of this screen size's layout; a picture of each host's screen
# is kept after each step (SHOTS, a folder; default: the work folder, kept with KEEP_WORK=1), and
# a step whose outcome does not show in the program's log (a seat's login, the film's first sound
# on the teacher's PC) fails the run. The seat figures come from the test drivers only: here the
# teacher's sink, the program's CPU, and from the teacher's log how often its own sound output ran
# dry (the sound server's underflow, as Qt reports it). At most three seats. Each host's log lines
# end with their time (seconds since boot, as /proc shows it) and thread id.
# Every sink is kept awake as a sound card is: the central's by a recorder at 20 ms latency beside
# the one that records it, with PROGRAM=1 the seats' likewise (SEAT_SINK_LATENCY_MS, default 20),
# and with PROGRAM=1 the seats' sinks are recorded too (their silent blocks printed as the
# central's). A class as a teacher may have it: SCREEN=1600x900 (every host's screen; the program
# centres its windows, so each click moves by half the difference), MAXIMISE=0 (the console is left
# as it opens, 1280 x 720, its maximise button not clicked: without a window manager the click
# changes only the button), FILMS_BEFORE=N (the teacher first plays N films of 12 s on the video
# page, each seeked ahead and back, before the class's busy loops start) and GRAB_HZ=2 (the
# teacher's screen grabbed twice a second with import, as a screen recorder does, on the central's
# cores from the play's start to its end).
#   usage: bench/bench_live_video.sh PATH/TO/central_node PATH/TO/seat_client [SEATS] [SECONDS]
#          PROGRAM=1 bench/bench_live_video.sh PATH/TO/kestranel [SEATS] [SECONDS]
# Build them in Release (cmake --build build/release --target bench_live_video kestranel). Needs
# root.
set -euo pipefail
program=${PROGRAM:-}
central=$(readlink -f "$1")
if [ -n "$program" ]; then
    seat=$central
    shift
else
    seat=$(readlink -f "$2")
    shift 2
fi
seats=${1:-3}
seconds=${2:-30}
if [ -n "$program" ] && [ "$seats" -gt 3 ]; then
    echo "PROGRAM=1 drives the editor's three seats: at most 3 seats" >&2
    exit 64
fi
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
source "$root/tests/e2e/e2e_common.sh"

# The four shades of the flash (mean luma about 235, 226, 217 and 208), one every 2 s, round in 8 s.
flashes=""
shade=0
for colour in 0xFFFFFF 0xF5F5F5 0xEAEAEA 0xE0E0E0; do
    flashes="$flashes,drawbox=x=0:y=0:w=iw:h=ih:color=$colour:t=fill:enable='gte(mod(t,8),$shade)*lt(mod(t,8),$shade.1)'"
    shade=$((shade + 2))
done
ffmpeg -v error -f lavfi \
    -i "testsrc2=size=1920x1080:rate=30:duration=$seconds$flashes" \
    -f lavfi -i "aevalsrc='0.3*sin(2*PI*(1000*t+1.6*sin(2*PI*5*t)))*lt(mod(t,2),1)+0.003*sin(2*PI*440*t)':s=48000:d=$seconds" \
    -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p -c:a aac -shortest "$work/film.mp4"
# The films the teacher plays before (FILMS_BEFORE): 12 s of the same.
[ "${FILMS_BEFORE:-0}" = 0 ] || ffmpeg -v error -i "$work/film.mp4" -t 12 -c copy "$work/before.mp4"
load_cores=${LOAD_CORES:-}
seat_cores=${SEAT_CORES:-}
busy_loops=${BUSY_LOOPS:-}
if [ -n "$load_cores" ] && [ -z "$busy_loops" ]; then
    busy_loops=$(taskset -c "$load_cores" nproc)
fi
local_play=${LOCAL_PLAY:-}
with_window=${WINDOW:-}
screen=${SCREEN:-1920x1080}
shift_x=$(( (${screen%x*} - 1920) / 2 ))
shift_y=$(( (${screen#*x} - 1080) / 2 ))
maximise=${MAXIMISE:-1}
films_before=${FILMS_BEFORE:-0}
grab_hz=${GRAB_HZ:-}
[ -z "$program" ] || SEAT_SINK_LATENCY_MS=${SEAT_SINK_LATENCY_MS-20}
hold_seat=${HOLD_SEAT:-}
holds=${HOLDS:-40:3 70:6 80:1.5 85.5:1.5 91:1.5 110:10}
[ -n "$hold_seat" ] && [ -z "$program" ] || holds=""
clock_offset=$(python3 -c 'import time; print(int(time.time() * 1000) - int(time.monotonic() * 1000))')
shots=$(mkdir -p "${SHOTS:-$work/shots}" && readlink -f "${SHOTS:-$work/shots}")
export central seat seats seconds root work load_cores seat_cores busy_loops local_play hold_seat holds clock_offset with_window \
    program shots screen shift_x shift_y maximise films_before grab_hz SEAT_SINK_LATENCY_MS="${SEAT_SINK_LATENCY_MS:-}"

# ms of the monotonic clock the programs print their times with: the wall clock less the offset
# between the two, taken once (a process started per stamp may start late on a loaded machine).
monotonic_ms() { echo $(( $(date +%s%3N) - clock_offset )); }
# Stops and resumes host HOLD_SEAT's seat_client on the schedule HOLDS, from the stream's start on
# that seat; writes "hold STOPPED RESUMED LENGTH SECOND" (ms) for each to $work/holds. The seat
# always runs again when this ends, however it ends.
hold_seat_program() {
    set -euo pipefail
    local pid="" p shown entry at length wait stopped resumed
    for p in $(ip netns pids "h$hold_seat"); do
        [ "$(readlink "/proc/$p/exe" 2>/dev/null)" != "$seat" ] || pid=$p
    done
    [ -n "$pid" ] || { echo "FAIL no seat_client in h$hold_seat"; return 1; }
    trap 'kill -CONT '"$pid"' 2>/dev/null || true' EXIT
    shown=$(sed -n 's/^live displayed 1 \([0-9]*\)$/\1/p' "$work/seat$hold_seat.out" | head -1)
    for entry in $holds; do
        at=${entry%%:*}
        length=${entry#*:}
        wait=$(awk -v s="$shown" -v a="$at" -v n="$(monotonic_ms)" 'BEGIN { w = (s + a * 1000 - n) / 1000; print (w > 0 ? w : 0) }')
        sleep "$wait"
        stopped=$(monotonic_ms)
        kill -STOP "$pid"
        sleep "$length"
        kill -CONT "$pid"
        resumed=$(monotonic_ms)
        echo "hold $stopped $resumed $length $at" >> "$work/holds"
    done
}

# The hand on host I's screen (the display its program's X server took): hand I X Y clicks there,
# keys I TEXT types, press I KEY presses a key, snap I NAME keeps a picture of the screen.
# The places are those of a 1920 x 1080 screen: the program centres its windows, so on another
# screen size each moves by half the difference.
hand() {
    local display
    display=$(cat "$work/display$1")
    in_host "$1" env DISPLAY="$display" xdotool mousemove $(($2 + shift_x)) $(($3 + shift_y))
    sleep 0.3
    in_host "$1" env DISPLAY="$display" xdotool click 1
    sleep "${4:-1}"
}
keys() { in_host "$1" env DISPLAY="$(cat "$work/display$1")" xdotool type --delay 40 "$2"; sleep 0.5; }
press() { in_host "$1" env DISPLAY="$(cat "$work/display$1")" xdotool key "$2"; sleep 0.5; }
snap() { in_host "$1" env DISPLAY="$(cat "$work/display$1")" import -window root "$shots/h$1_$2.png" 2>> "$work/shots.err" || true; }
# count FILE PATTERN: the lines of FILE that match.
count() { grep -cE -- "$2" "$1" 2>/dev/null || true; }
# record I NAME: records host I's sinks from now on ($work/NAME.SINK.raw) until the run ends.
record() {
    local sink
    for sink in sinkOne sinkTwo; do
        in_host "$1" env PULSE_SERVER="$(cat "$work/pulse$1")" ${RECORD_CORES:+taskset -c "$RECORD_CORES"} \
            parecord -d "$sink.monitor" --raw --format=s16le --rate=48000 --channels=1 "$work/$2.$sink.raw" &
    done
}
# Starts the program in host I (its X server, its sound server; in the central's host the recorders
# of its sinks too) and waits until its launcher is shown.
program_host() {
    local i=$1 cores=$2 display
    mkdir -p "$work/home$i/runtime"
    chmod 700 "$work/home$i/runtime"
    in_host "$i" ${cores:+taskset -c "$cores"} env HOME="$work/home$i" XDG_RUNTIME_DIR="$work/home$i/runtime" \
        QT_QPA_PLATFORM=xcb DISPLAY_FILE="$work/display$i" PULSE_FILE="$work/pulse$i" \
        QT_MESSAGE_PATTERN="%{message} [%{time boot} %{threadid}]" \
        AWAKE_MS="$([ "$i" = 1 ] && echo 20 || echo "$SEAT_SINK_LATENCY_MS")" \
        RECORD_CORES="${RECORD_CORES:-}" "$root/tests/support/pulse-sinks.sh" bash -c 'echo "$PULSE_SERVER" > "$PULSE_FILE"
            if [ -n "$AWAKE_MS" ]; then
                for sink in sinkOne sinkTwo; do
                    ${RECORD_CORES:+taskset -c "$RECORD_CORES"} parecord -d "$sink.monitor" --latency-msec="$AWAKE_MS" --raw /dev/null &
                done
            fi
            exec "$@"' host \
        "$root/scripts/xvfb-display.sh" -s "${screen}x24" bash -c 'echo "$DISPLAY" > "$DISPLAY_FILE"; exec "$@"' program \
        "$central" > "$work/$([ "$i" = 1 ] && echo central || echo "seat$i").out" \
        2> "$work/$([ "$i" = 1 ] && echo central || echo "seat$i").err" &
    for _ in $(seq 600); do [ -s "$work/display$i" ] && break; sleep 0.1; done
    display=$(cat "$work/display$i")
    for _ in $(seq 600); do
        in_host "$i" env DISPLAY="$display" xdotool search --onlyvisible --name Vorkesta > /dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 2
    snap "$i" launcher
}
# The class through the windows: the teacher's team and 上课, then each student's login.
program_class() {
    set -euo pipefail
    local i
    program_host 1 "$load_cores"
    hand 1 1085 388 3          # launcher: 集控 (the console opens on its seat map)
    [ "$maximise" = 0 ] || hand 1 1539 194 2   # the console's maximise button
    snap 1 console
    hand 1 477 319 2           # 班级: 新建 (the editor: one row of five, seats user1..user3)
    hand 1 753 290 0.5         # 班级名称
    keys 1 "Class 8"
    snap 1 editor
    hand 1 641 731 2           # 保存
    hand 1 785 330 0.5         # 密码
    keys 1 pw8
    press 1 Return
    hand 1 529 369 3           # the team's 上课
    snap 1 class
    for i in $(seq 2 $((seats + 1))); do
        program_host "$i" "$seat_cores"
        hand "$i" 1001 433 3   # launcher: 协作 (the seat looks for teachers)
        sleep 4
        snap "$i" found
        hand "$i" 737 356 3    # 连接 on the teacher found (the seat map of the class)
        hand "$i" $((877 + 156 * (i - 2))) 405 1   # the seat's cell: user1, user2, user3
        hand "$i" 927 858 0.5  # 密码
        keys "$i" pw8
        hand "$i" 1075 858 3   # 登录
        wait_for "$work/seat$i.err" "^seatLink login 1 " 60
        snap "$i" login
    done
}
# The film through the teacher's video page: 网络影院 with its seats (or, for LOCAL_PLAY, the page
# alone), then 打开文件 and the film's path.
# The films the teacher played before (FILMS_BEFORE): each on the video page, seeked ahead and
# back, to its end.
program_films_before() {
    set -euo pipefail
    local k heard
    [ "$films_before" != 0 ] || return 0
    hand 1 349 306 2           # the console's 视频
    for k in $(seq "$films_before"); do
        hand 1 429 236 3       # 打开文件
        in_host 1 env DISPLAY="$(cat "$work/display1")" xdotool type --delay 10 "$work/before.mp4"
        sleep 0.5
        heard=$(count "$work/central.err" "^isFirstAudio")
        press 1 Return
        wait_count "$work/central.err" "^isFirstAudio" $((heard + 1)) 60
        sleep 2
        hand 1 1204 868 2      # the seek bar at three quarters of the film
        hand 1 846 868 2       # and back to a quarter
        wait_count "$work/central.err" "^playFinished" "$k" 60
        sleep 1
    done
    snap 1 before
}
program_film() {
    set -euo pipefail
    local k heard
    hand 1 349 306 2           # the console's 视频
    if [ -z "$local_play" ]; then
        hand 1 513 236 2       # 网络影院: the seat choice opens, every seat of the class ticked
        snap 1 seats
        hand 1 1200 737 1      # 确定
    fi
    hand 1 429 236 3           # 打开文件: the file dialog, its name field taking the keys
    snap 1 dialog
    in_host 1 env DISPLAY="$(cat "$work/display1")" xdotool type --delay 10 "$work/film.mp4"
    sleep 0.5
    for k in $(seq 1 $((seats + 1))); do record "$k" "$([ "$k" = 1 ] && echo central || echo "seat$k")-sink"; done
    heard=$(count "$work/central.err" "^isFirstAudio")
    press 1 Return
    wait_count "$work/central.err" "^isFirstAudio" $((heard + 1)) 60
}
export -f hand keys press snap count wait_count record program_host program_class program_films_before program_film

run_lan() {
    set -euo pipefail
    # user + system ticks of the processes of host I whose command line holds NAME.
    ticks() {
        local i=$1 name=$2 sum=0 pid
        for pid in $(ip netns pids "h$i"); do
            grep -qa -- "$name" "/proc/$pid/cmdline" 2>/dev/null || continue
            sum=$((sum + $(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0)))
        done
        echo $sum
    }
    mkdir -p "$work/home1"
    : > "$work/commands"
    # The cores each host may use (all of them without a list).
    local central_on=() seat_on=()
    [ -z "$load_cores" ] || central_on=(taskset -c "$load_cores")
    [ -z "$seat_cores" ] || seat_on=(taskset -c "$seat_cores")
    local i ticked="" central_name=central_node seat_name=seat_client
    if [ -n "$program" ]; then
        central_name=kestranel
        seat_name=kestranel
        program_class
        program_films_before
    else
        # The central without windows, or with them on an X server of its own.
        local platform=offscreen central_run=("$central")
        if [ -n "$with_window" ]; then
            platform=xcb
            central_run=("$root/scripts/xvfb-display.sh" -s 1920x1080x24 "$central" --window)
        fi
        # The central's sound server records what each of its sinks plays.
        in_host 1 "${central_on[@]}" env HOME="$work/home1" QT_QPA_PLATFORM=$platform RECORD="$work/central-sink" \
            RECORD_CORES="${RECORD_CORES:-}" "$root/tests/support/pulse-sinks.sh" bash -c 'for sink in sinkOne sinkTwo; do
                    ${RECORD_CORES:+taskset -c "$RECORD_CORES"} parecord -d "$sink.monitor" --raw --format=s16le --rate=48000 --channels=1 "$RECORD.$sink.raw" &
                    ${RECORD_CORES:+taskset -c "$RECORD_CORES"} parecord -d "$sink.monitor" --latency-msec=20 --raw /dev/null &
                done
                exec "$@"' central \
            "${central_run[@]}" --address "$HOST_SUBNET.1" --password pw --seconds 3600 --rows 4 --columns 8 \
            --commands "$work/commands" > "$work/central.out" 2> "$work/central.err" &
        wait_for "$work/central.out" "^chart [0-9a-f]{96}$" 40
        for i in $(seq 2 $((seats + 1))); do
            mkdir -p "$work/home$i"
            in_host "$i" "${seat_on[@]}" env HOME="$work/home$i" QT_QPA_PLATFORM=xcb "$root/tests/support/pulse-sinks.sh" \
                bash -c 'if [ -n "${SEAT_SINK_LATENCY_MS:-}" ]; then
                        parecord -d @DEFAULT_MONITOR@ --latency-msec="$SEAT_SINK_LATENCY_MS" --raw /dev/null &
                    fi
                    exec "$@"' seat \
                "$root/scripts/xvfb-display.sh" -s 1280x720x24 "$seat" --password pw --seconds 3600 --live \
                > "$work/seat$i.out" 2> "$work/seat$i.err" &
            wait_for "$work/central.out" "^login [0-9]+ [0-9]+ from $HOST_SUBNET.$i\b" 60
            ticked="$ticked $(sed -n "s/^login \([0-9]*\) \([0-9]*\) from $HOST_SUBNET.$i\b.*/\1,\2/p" "$work/central.out" | head -1)"
        done
        wait_for "$work/central.out" "^live sound devices [1-9]" 120
        for i in $(seq 2 $((seats + 1))); do wait_for "$work/seat$i.out" "^live sound devices [1-9]" 120; done
    fi
    # The busy loops end with the run, however it ends.
    busy=""
    trap '[ -z "$busy" ] || kill $busy 2>/dev/null || true' EXIT
    if [ -n "$load_cores" ]; then
        for _ in $(seq "$busy_loops"); do
            taskset -c "$load_cores" bash -c 'while :; do :; done' &
            busy="$busy $!"
        done
    fi
    # A grab of the teacher's screen GRAB_HZ times a second (a screen recorder), on its cores.
    if [ -n "$grab_hz" ] && [ -n "$program" ]; then
        in_host 1 ${load_cores:+taskset -c "$load_cores"} env DISPLAY="$(cat "$work/display1")" GRAB="$work/grab.png" \
            PERIOD="$(awk -v h="$grab_hz" 'BEGIN { print 1 / h }')" \
            bash -c 'while :; do import -window root "$GRAB" 2> /dev/null & sleep "$PERIOD"; wait; done' &
        busy="$busy $!"
    fi
    if [ -n "$program" ]; then
        program_film
    elif [ -n "$local_play" ]; then
        echo "live local $work/film.mp4" >> "$work/commands"
        wait_for "$work/central.out" "^live local playing 1 " 30
    else
        echo "live begin" >> "$work/commands"
        echo "live tick$ticked" >> "$work/commands"
        echo "live open $work/film.mp4" >> "$work/commands"
        wait_for "$work/central.out" "^live session 1 " 30
        for i in $(seq 2 $((seats + 1))); do wait_for "$work/seat$i.out" "^live displayed 1 " 30; done
    fi
    local holder=""
    if [ -n "$holds" ] && [ -z "$local_play" ]; then
        hold_seat_program &
        holder=$!
    fi
    sleep 2
    local c0 c1 t0 t1 window=$((seconds - 6))
    c0=$(ticks 1 "$central_name"); t0=$(date +%s%N)
    for i in $(seq 2 $((seats + 1))); do echo "$(ticks "$i" "$seat_name")" > "$work/s0.$i"; done
    sleep "$window"
    c1=$(ticks 1 "$central_name"); t1=$(date +%s%N)
    for i in $(seq 2 $((seats + 1))); do echo "$(ticks "$i" "$seat_name")" > "$work/s1.$i"; done
    [ -z "$program" ] || snap 1 playing
    sleep 6
    [ -z "$holder" ] || wait "$holder" || echo "the seat's stops did not all run"
    if [ -n "$program" ]; then
        # The film has ended on the teacher's page; the cinema ends by its button.
        wait_count "$work/central.err" "^playFinished" $((films_before + 1)) 30
        [ -n "$local_play" ] || hand 1 597 236 2   # 结束影院
        snap 1 ended
    elif [ -n "$local_play" ]; then
        wait_for "$work/central.out" "^live local playing 0 " 30
    else
        echo "live end" >> "$work/commands"
        wait_for "$work/central.out" "^live started 0 " 30
    fi
    [ -z "$busy" ] || kill $busy
    busy=""
    sleep 2
    echo "$c0 $c1 $t0 $t1" > "$work/window"
    if [ -z "$program" ]; then
        echo quit >> "$work/commands"
        sleep 3
    fi
    kill $(for i in $(seq 1 $((seats + 1))); do ip netns pids "h$i"; done) 2>/dev/null || true
    wait 2>/dev/null || true
}
export -f run_lan wait_for monotonic_ms hold_seat_program

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); seats' sinks kept awake: ${SEAT_SINK_LATENCY_MS:-no}"
[ -z "$holds" ] || echo "h$hold_seat's seat_client stopped and resumed: $holds (second:length)"
if [ -n "$load_cores" ]; then
    echo "central on cores $load_cores with $busy_loops busy loops beside it from the play's start;" \
        "seats on cores ${seat_cores:-any}; central $([ -n "$program" ] && echo "and seats: the program itself, driven through its windows" ||
            { [ -n "$with_window" ] && echo "with its windows" || echo "without its windows"; });" \
        "$([ -n "$local_play" ] && echo "local play on the central (no broadcast)" || echo "broadcast")"
fi
"$root/scripts/lan.sh" -n $((seats + 1)) -- bash -c run_lan
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

hz=$(getconf CLK_TCK)
read -r c0 c1 t0 t1 < "$work/window"
span=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print (b - a) / 1e9 }')
grep '^live session 1' "$work/central.out" | head -1 || true
awk -v a="$c0" -v b="$c1" -v s="$span" -v hz="$hz" \
    -v what="$([ -n "$local_play" ] && echo "decode and play 1080p30 with sound" ||
        echo "decode, scale, re-encode and send 1080p30 with sound")" \
    'BEGIN { printf "central CPU (%s): %.1f %% of a core over %.1f s\n", what, (b - a) / hz / s * 100, s }'
for i in $(seq 2 $((seats + 1))); do
    awk -v a="$(cat "$work/s0.$i")" -v b="$(cat "$work/s1.$i")" -v s="$span" -v hz="$hz" -v h="h$i" \
        'BEGIN { printf "%s CPU (receive, decode, play with sound): %.1f %% of a core\n", h, (b - a) / hz / s * 100 }'
    grep '^live summary' "$work/seat$i.out" | head -1 | sed "s/^/h$i /" || true
done
python3 - "$work" "$seats" "$local_play" "$program" <<'PY'
import glob, os, re, struct, sys
work, seats, program = sys.argv[1], int(sys.argv[2]), sys.argv[4]
# A local play sends nothing: the seats have no figures; nor do the program's seats print any.
if sys.argv[3] or program:
    seats = 0
def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))] if values else None
def sound_of(counts):
    # "live sound counts underruns U longest dry D waits W longest wait L jumps J later underruns
    #  LU longest LD written MS gaps G"
    if counts is None:
        return "sound: no counts"
    w = counts.split()
    field = lambda name, after=0: int(w[w.index(name, after) + 1])
    later = w.index("later")
    return (f"sound after its first 0.5 s: {field('underruns', later)} dry-outs, longest hole "
            f"{field('longest', later)} ms (whole stream: {field('underruns')} dry-outs, longest "
            f"{field('dry')} ms; {field('written')} ms written, {field('gaps')} holes in it)")
def whites(path):
    # [(ms, shade)]: the shade is 0..3 from the brightest of the four, as that host saw them.
    seen = []
    for line in open(path):
        if line.startswith("live white "):
            w = line.split()
            seen.append((int(w[2]), int(w[3])))
    if not seen:
        return []
    top = max(l for _, l in seen)
    return [(t, min(3, max(0, round((top - l) / 9)))) for t, l in seen]
def summary(values):
    a = [abs(v) for v in values]
    return f"p50 {pct(values, 50)} ms, p95 of |x| {pct(a, 95)} ms, largest {max(a)} ms"

central = whites(f"{work}/central.out")
every, delays, table = [], [], {}
for i in range(2, seats + 2):
    # The film's second of each of the seat's flashes, from the same flash on the central (the
    # central shows one every 2 s from the film's start); a seat's pictures may stop once at the start.
    second_of = {}
    for t, shade in whites(f"{work}/seat{i}.out"):
        same = [k for k, (c, s) in enumerate(central) if s == shade and t - 3500 <= c <= t + 500]
        if same:
            second_of[t] = 2 * min(same, key=lambda k: abs(t - 1000 - central[k][0]))
    flashes, tones, counts = [], [], None
    for line in open(f"{work}/seat{i}.out"):
        w = line.split()
        if line.startswith("live flash "):
            flashes.append(int(w[2]))
        elif line.startswith("live tone "):
            tones.append(int(w[2]))
        elif line.startswith("live sound counts ") and counts is None:
            counts = line
    offsets = []
    for t in tones:
        near = min(flashes, key=lambda f: abs(f - t), default=None)
        if near is None or abs(t - near) >= 900:
            continue
        # The onset's second in the film, from its flash; without the central's flashes, counted
        # from the first onset (they come every 2 s).
        second = second_of.get(near, round((t - tones[0]) / 2000) * 2)
        table.setdefault(second, {})[i] = t - near
        if second >= 1:
            offsets.append(t - near)
    every += offsets
    if offsets:
        print(f"h{i} A/V offset (sound minus picture) over {len(offsets)} onsets from second 1: {summary(offsets)}; "
              f"{sound_of(counts)}")
    else:
        print(f"h{i} A/V offset: no onset pairs ({len(flashes)} flashes, {len(tones)} tones); {sound_of(counts)}")
    behind = []
    for t, shade in whites(f"{work}/seat{i}.out"):
        same = [c for c, s in central if s == shade and t - 3500 <= c <= t + 500]
        if same:
            behind.append(t - min(same, key=lambda c: abs(t - 1000 - c)))
    delays += behind
    if behind:
        print(f"h{i} delay behind the central (its flash minus the central's) over {len(behind)} flashes: "
              f"{summary(behind)}")
    else:
        print(f"h{i} delay behind the central: no flash pairs ({len(central)} flashes on the central)")
# The held-up seat: each stop, the longest pause in its player's writing from the stop until the
# next one (or 10 s after it), what its log says it skipped, its sound in all and its longest
# silence from the stream's fifth second on (the start waits for the lead and the output).
if os.path.exists(f"{work}/holds"):
    held = int(os.environ["hold_seat"])
    holds = [tuple(float(x) for x in line.split()[1:]) for line in open(f"{work}/holds") if line.startswith("hold ")]
    pauses, shown, counts, end = [], None, None, None
    for line in open(f"{work}/seat{held}.out"):
        w = line.split()
        if line.startswith("live sound pause "):
            pauses.append((int(w[6]) - int(w[3]), int(w[6])))
        elif line.startswith("live displayed 1 ") and shown is None:
            shown = int(w[3])
        elif line.startswith("live displayed 0 ") and end is None:
            end = int(w[3])
        elif line.startswith("live sound counts ") and counts is None:
            counts = line
    skips = [line.strip() for line in open(f"{work}/seat{held}.err", errors="replace") if "skipped" in line]
    for k, (stopped, resumed, length, second) in enumerate(holds):
        # The silences from the stop until the next stop, or 10 s after this one ended.
        until = holds[k + 1][0] if k + 1 < len(holds) else resumed + 10000
        spans = [(a, b) for a, b in pauses if b >= stopped and a <= until]
        longest = max((b - max(a, stopped) for a, b in spans), default=0)
        if end is not None and any(b >= end - 100 and a <= until for a, b in spans):
            back = "no sound again until the stream's end"
        else:
            back = f"sound again; its longest silence from the stop on {longest / 1000:.1f} s"
        print(f"h{held} stop {k + 1}: {length:g} s at second {second:g}: {back}")
    for line in skips:
        print(f"h{held} log: {line}")
    later = [b - a for a, b in pauses if shown is not None and b - shown >= 5000]
    written = int(counts.split()[counts.split().index("written") + 1]) if counts else -1
    print(f"h{held} held up: {written / 1000:.1f} s of sound written, longest silence "
          f"{max(later, default=0) / 1000:.1f} s, {len(skips)} skip lines in its log")
if table:
    print("A/V offset by the onset's second in the film (ms, sound minus picture):")
    print("second " + " ".join(f"{'h' + str(i):>6}" for i in range(2, seats + 2)))
    for second in sorted(table):
        row = table[second]
        print(f"{second:>6} " + " ".join(f"{row[i]:>6}" if i in row else f"{'-':>6}" for i in range(2, seats + 2)))
if every:
    a = [abs(o) for o in every]
    verdict = "met" if pct(a, 95) <= 80 else "not met"
    print(f"all seats: p95 of |A/V offset| from second 1 {pct(a, 95)} ms over {len(every)} onsets "
          f"(goal 80 ms: {verdict})")
if delays:
    print(f"all seats: delay behind the central {summary(delays)} over {len(delays)} flashes")

# The log: the lines each process wrote over the whole run, and the most frequent kinds (a line's
# first words, numbers left out), which tells a line written per packet or per pass.
import collections, re
def log_kinds(path):
    kinds = collections.Counter()
    total = 0
    for line in open(path, errors="replace"):
        total += 1
        words = [w for w in line.split() if not re.search(r"[0-9]", w)][:4]
        kinds[" ".join(words)] += 1
    return total, kinds.most_common(3)
for name in ["central"] + [f"seat{i}" for i in range(2, seats + 2)]:
    path = f"{work}/{name}.err"
    if os.path.exists(path):
        total, top = log_kinds(path)
        print(f"{name} log: {total} lines; most frequent: " + "; ".join(f"{n} x '{k}'" for k, n in top))

# Each host's sinks: silent 10 ms blocks (every sample within +-8 of zero) from the first block
# with sound to the last, in the sink that played the film: the central's, and with PROGRAM=1 the
# seats' (recorded from the film's start), on a seat over the film's length from its first sound,
# so that a seat whose sound stops (or that plays something after the film) counts the silence.
def sink_figures(name, label, length=None):
    best = None
    for path in sorted(glob.glob(f"{work}/{name}-sink.*.raw")):
        data = open(path, "rb").read()
        n = len(data) // 2
        samples = struct.unpack(f"<{n}h", data[: n * 2])
        blocks = [max(map(abs, samples[k : k + 480])) > 8 for k in range(0, n - 479, 480)]
        if True not in blocks:
            continue
        first = blocks.index(True)
        last = len(blocks) - 1 - blocks[::-1].index(True) if length is None else first + length * 100 - 1
        span = blocks[first : last + 1]
        silent = [k for k, loud in enumerate(span) if not loud]
        halves = len({k // 50 for k in silent})
        # (blocks, first block) of each silent stretch.
        stretches = []
        for k in silent:
            if stretches and stretches[-1][1] + stretches[-1][0] == k:
                stretches[-1][0] += 1
            else:
                stretches.append([1, k])
        found = (os.path.basename(path).split(".")[1], len(span) / 100, len(silent), halves, len(span) // 50,
                 sorted(stretches, reverse=True)[:5])
        if best is None or found[1] > best[1]:
            best = found
    if best:
        sink, seconds_heard, silent, halves, all_halves, longest = best
        print(f"{label} sink ({sink}): {silent} silent 10 ms blocks over {seconds_heard:.1f} s of sound, "
              f"in {halves} of {all_halves} half-seconds (goal: none)")
        if longest:
            print(f"{label} sink: longest silent stretches " +
                  ", ".join(f"{n * 10} ms at {first / 100:.2f} s" for n, first in longest))
    else:
        print(f"{label} sink: no sound recorded")
sink_figures("central", "central's")
if program:
    for i in range(2, int(sys.argv[2]) + 2):
        sink_figures(f"seat{i}", f"h{i}'s", int(os.environ["seconds"]))
# The program's own log: each time the teacher's sound output ran dry (the sound server's underflow
# as Qt tells it: a line, then a count every 5 s) from the film's first sound to the output's close;
# the counts still pending at the close are written with it.
if program and os.path.exists(f"{work}/central.err"):
    dry, state = 0, "before"
    for line in open(f"{work}/central.err", errors="replace"):
        if state == "before" and line.startswith("isFirstAudio"):
            state = "playing"
        elif state == "playing" and line.startswith("AudioSpeaker stateChanged StoppedState"):
            state = "closed"
        elif state != "before" and line.startswith("playFinished"):
            break
        if state != "before" and line.startswith("AudioSpeaker stateChanged IdleState from output"):
            more = re.search(r": ([0-9]+) more in", line)
            if more:
                dry += int(more.group(1))
            elif state == "playing":
                dry += 1
    print(f"central's output ran dry {dry} times from the film's first sound to its end (the program's log)")
stats = [line.split() for line in open(f"{work}/central.out") if line.startswith("live stats ")]
if stats:
    w = stats[-1]
    print(f"central's player: longest {w[w.index('gap') + 1]} ms without handing sound on, "
          f"{w[w.index('played') + 2]} sound blocks not played on the central (no room in its output)")
PY
