#!/bin/bash
# The teacher's live video across four hosts of a private test LAN: h1 runs the central
# (central_node) with a sound server of its own; three seats log in from h2, h3 and h4 with the
# program's windows open, each with its own X server and its own sound server whose null sink is
# recorded. The teacher starts the network cinema, ticks the three seats and opens a test file made
# here with ffmpeg (a moving test picture; a 1 kHz tone that starts with a white flash picture). Every
# seat's player writes about 1 kHz for the tone's length without a long hole, its sink's recording
# holds the tone, and its screenshots show the picture; the offset from the flash shown to the tone
# heard is printed per seat. h3 drops 5 % of the group's datagrams: its sound's longest gap and its
# pictures' continuity are printed, and both keep going.
# The sound is judged on what each seat's player wrote (the seat keeps it, LiveSeatView.h), not on
# what its sink recorded: on a loaded machine a seat's sound server starved of the CPU ran dry for
# seconds, or took only the start of h4's tone, while the player had written all of it in time.
# Unticking h4 stops the video there while the others go on; a file that cannot be opened starts
# nothing. After the film, while its last picture stays on the seats, the teacher's program stops
# 4 s and a fifth host sends the stream's newest picture and sound packets again, unchanged, from
# the teacher's address and port: the seats drop them and show the picture again. The end of the
# cinema ends it on every seat.
#   usage: tests/e2e/live_session.sh PATH/TO/central_node PATH/TO/seat_client [SHOT_DIR]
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

source "$(dirname "$0")/e2e_common.sh"

# The test file: 16 s of testsrc2 at 320 x 180, 25 fps; silence until 3 s, then a 1 kHz tone to
# the end; the pictures from 3.00 s to 3.12 s are white (the flash that goes with the tone's onset).
# The tone lasts long enough that h4 is unticked well inside it even when a loaded machine holds up
# every step between the seat's report of the flash and its order to stop (the untick came 6.7 s
# into the tone once).
# The tone wavers by 50 Hz five times a second: Speex's variable rate steps a perfectly steady tone
# down to its lowest rate, near silence, within about a second (tst_RtpPlayer's tone does the same).
# The picture is small: the central and three seats under the sanitizers share two cores in CI,
# and every picture is decoded, copied and drawn several times over; its size is not what this
# test looks at.
file_seconds=16
tone_from=3
ffmpeg -v error -f lavfi \
    -i "testsrc2=size=320x180:rate=25:duration=$file_seconds,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='between(t,$tone_from,$tone_from+0.119)'" \
    -f lavfi -i "aevalsrc='0.3*sin(2*PI*(1000*t+1.6*sin(2*PI*5*t)))*gte(t,$tone_from)':s=48000:d=$file_seconds" \
    -c:v libx264 -g 25 -pix_fmt yuv420p -c:a aac -shortest "$work/film.mp4"
head -c 8192 /dev/urandom > "$work/broken.mp4"

# A picture of host I's screen, named NAME in the shot folder.
shoot() {
    local i=$1 name=$2 display
    display=$(sed -n 's/^display //p' "$work/seat$i.out" | head -1)
    in_host "$i" env DISPLAY="$display" import -window root "$shots/$name.png" 2>> "$work/shots.err" || true
}

# A seat with its own X server and sound server; its null sink is recorded for the whole run, and
# the sound its player writes is kept in written<i>-<stream>.wav.
start_seat() {
    local i=$1
    mkdir -p "$work/home$i"
    in_host "$i" env HOME="$work/home$i" QT_QPA_PLATFORM=xcb "$root/tests/support/pulse-sinks.sh" \
        bash -c 'parecord --device=sinkTwo.monitor --latency-msec=20 --rate=48000 --channels=1 --format=s16le \
                     --file-format=wav "$1" & rec=$!; shift; "$@"; kill $rec; wait $rec' \
        record "$work/sink$i.wav" "$root/scripts/xvfb-display.sh" -s 800x600x24 "$seat" --password pw \
        --seconds 150 --live --live-written "$work/written$i-" > "$work/seat$i.out" 2> "$work/seat$i.err" &
}

run_lan() {
    in_host 3 nft -f - <<'NFT'
table inet loss {
    chain in {
        type filter hook input priority 0;
        udp dport 26789 numgen random mod 100 < 5 counter drop
    }
}
NFT
    mkdir -p "$work/home1"
    : > "$work/commands"
    in_host 1 env HOME="$work/home1" QT_QPA_PLATFORM=offscreen "$root/tests/support/pulse-sinks.sh" \
        "$central" --address "$HOST_SUBNET.1" --password pw --seconds 160 --rows 2 --columns 3 \
        --commands "$work/commands" > "$work/central.out" 2> "$work/central.err" &
    local central_pid=$!
    wait_for "$work/central.out" "^chart [0-9a-f]{96}$" 40 || return 1
    local i
    for i in 2 3 4; do
        start_seat $i
        wait_for "$work/central.out" "^login 1 $((i - 1)) from " 60 || return 1
    done
    # Sound plays only on an output the device lists found.
    wait_for "$work/central.out" "^live sound devices [1-9]" 90 || return 1
    for i in 2 3 4; do
        wait_for "$work/seat$i.out" "^live sound devices [1-9]" 90 || return 1
    done

    echo "live begin" >> "$work/commands"
    wait_for "$work/central.out" "^live started 1 " 10 || return 1
    for i in 2 3 4; do wait_for "$work/seat$i.out" "^live started 1 " 20 || return 1; done
    # A file that cannot be opened: a notice, nothing on the seats.
    echo "live open $work/broken.mp4" >> "$work/commands"
    wait_for "$work/central.out" "^live open failed " 20 || return 1
    echo "live tick 1,1 1,2 1,3" >> "$work/commands"
    echo "live open $work/film.mp4" >> "$work/commands"
    wait_for "$work/central.out" "^live session 1 " 20 || return 1
    # h5 listens to the stream on its group from now on.
    local group
    group=$(sed -n 's/^live session 1 .* group \([0-9.]*\) .*/\1/p' "$work/central.out" | head -1)
    in_host 5 python3 "$root/tests/e2e/address_forger.py" --group "$group" --port 26789 --source "$HOST_SUBNET.1" \
        --attack replay --sound --quiet 4 --seconds 120 > "$work/forger.out" 2>&1 &
    for i in 2 3 4; do
        wait_for "$work/seat$i.out" "^live displayed 1 " 20 || return 1
        wait_for "$work/seat$i.out" "^live window 1$" 20 || return 1
    done
    # The white flash and the tone's onset, 3 s into the film; h4 plays a moment of it (its screen
    # is taken meanwhile: the moving picture after the flash), then the teacher unticks its seat:
    # the video stops there while the others go on. The seat says what it shows and hears from its
    # main thread, which a loaded machine may hold up for seconds: the untick follows the flash,
    # not the tone's line, which comes later again. A seat whose pictures fell behind the sound
    # leaves the late ones out, and the flash's three pictures may be among them: then the tone's
    # line stands in for it (the offset is not measured then).
    wait_for "$work/seat4.out" "^live picture " 60 || return 1
    wait_for "$work/seat4.out" "^live (flash|tone) " 60 || return 1
    # The flash lasts 0.12 s: the picture is taken once it has given way to the moving one, and
    # the untick waits for it (taking it may take most of a second on a loaded machine).
    sleep 0.3
    shoot 4 "seat4-a"
    echo "live tick 1,1 1,2" >> "$work/commands"
    # The moving test picture follows the flash on h2 and h3 for the rest of the film.
    for i in 2 3; do
        wait_for "$work/seat$i.out" "^live tone " 60 || return 1
    done
    sleep 0.5
    for i in 2 3; do shoot $i "seat$i-a"; done
    sleep 1
    for i in 2 3; do shoot $i "seat$i-b"; done
    wait_for "$work/seat4.out" "^live displayed 0 " 30 || return 1
    wait_for "$work/seat4.out" "^live window 0$" 20 || return 1
    shoot 4 "seat4-unticked"
    # The file ends; its last picture stays on the seats until the cinema ends.
    wait_for "$work/central.out" "^live stats .* stills [1-9]" 40 || true
    # The teacher's program stops for 4 s in the middle of the stream and goes on; h5 sends the
    # newest picture packet and the newest sound packet again, unchanged, from the teacher's address
    # and port, once the stream has been quiet 4 s. The seats had let go of the stream's slots by
    # then: the packets are dropped, and the picture comes again.
    local pid teacher=""
    for pid in $(ip netns pids h1); do
        [ "$(cat /proc/$pid/comm 2>/dev/null)" = central_node ] && teacher=$pid
    done
    python3 -c 'import time; print(int(time.monotonic() * 1000))' > "$work/stalled"
    kill -STOP $teacher
    wait_for "$work/forger.out" "^forge replay end" 10 || true
    kill -CONT $teacher
    sleep 2
    for i in 2 3; do shoot $i "seat$i-end"; done
    echo "live end" >> "$work/commands"
    wait_for "$work/central.out" "^live started 0 " 10 || return 1
    local ok=1
    for i in 2 3 4; do
        wait_for "$work/seat$i.out" "^live started 0 " 20 || ok=0
    done
    for i in 2 3; do wait_for "$work/seat$i.out" "^live window 0$" 20 || ok=0; done
    echo quit >> "$work/commands"
    wait "$central_pid" 2>/dev/null || true
    in_host 3 nft list table inet loss > "$work/nft.txt" 2>&1 || true
    # A seat whose central went away keeps trying to log in again until its own run time is up, so
    # the seats are ended here. The recorders stop first and write out the sinks' files while
    # their sound servers still run (a recorder whose server went first left a file without its
    # header).
    local pid recording
    for pid in $(ip netns pids h2) $(ip netns pids h3) $(ip netns pids h4); do
        [ "$(cat /proc/$pid/comm 2>/dev/null)" = parecord ] && kill -INT "$pid" 2>/dev/null
    done
    for _ in $(seq 50); do
        recording=0
        for pid in $(ip netns pids h2) $(ip netns pids h3) $(ip netns pids h4); do
            [ "$(cat /proc/$pid/comm 2>/dev/null)" = parecord ] && recording=1
        done
        [ $recording = 0 ] && break
        sleep 0.1
    done
    kill $(ip netns pids h2) $(ip netns pids h3) $(ip netns pids h4) $(ip netns pids h5) 2>/dev/null || true
    wait 2>/dev/null || true
    [ $ok = 1 ]
}
export -f run_lan wait_for shoot start_seat
export central seat work shots root

status=0
"$root/scripts/lan.sh" -n 5 -- bash -c run_lan || status=1

# The spread of a screenshot's grey levels (0..1): a black or one-coloured screen is near 0.
spread() { convert "$shots/$1.png" -colorspace Gray -format "%[fx:standard_deviation]" info: 2>/dev/null || echo 0; }
tone() { python3 "$root/tests/support/tone_summary.py" "$1" 2>/dev/null || echo '{}'; }
field() { python3 -c 'import json,sys; print(json.loads(sys.argv[1]).get(sys.argv[2], 0))' "$1" "$2"; }

first=$(awk '/^live session 1/{print "session"; exit} /^live open failed/{print "failed"; exit}' "$work/central.out")
check "the file that cannot be opened started no session" '[ "$first" = failed ]'
check "every seat got one stream" '[ "$(cat "$work"/seat[234].out | grep -c "^live displayed 1")" = 3 ]'
check "the central broadcast pictures and sound" 'has central.out "^live session 1 ssrc [1-9][0-9]* group 2[23][0-9]\.[0-9.]+ bitrate [1-9][0-9]* sound 1"'
tone_seconds=$((file_seconds - tone_from))
# The longest silence in the sound a seat wrote, and the longest hole in its timeline (ms).
hole_ms=1000
for i in 2 3 4; do
    # The seat's only stream: what its player wrote, and the longest hole in that sound's timeline.
    written=$(tone "$work/written$i-1.wav")
    hole=$(sed -n 's/^live sound written 1 file .* hole \([0-9.]*\)$/\1/p' "$work/seat$i.out" | head -1)
    echo "h$i written: $written hole ${hole:-none} ms"
    hz=$(field "$written" hertz); secs=$(field "$written" seconds); gap=$(field "$written" gapMs)
    peak=$(field "$written" peak)
    sink=$(tone "$work/sink$i.wav")
    echo "h$i sink: $sink"
    sinkSecs=$(field "$sink" seconds); sinkPeak=$(field "$sink" peak)
    if [ $i = 4 ]; then
        # The seat's own clock says how long the tone played there before it was unticked: from
        # the tone reaching its output to the seat closing the stream. However late a loaded
        # machine brought the untick, the player wrote the tone no longer than that (what it held
        # in the speaker besides), and the untick came while the tone still played. It wrote at
        # least half a second of it, or half of what played when the untick came sooner (0.43 s
        # into the tone once).
        onset=$(sed -n 's/^live tone //p' "$work/seat4.out" | head -1)
        closed=$(sed -n 's/^live displayed 0 //p' "$work/seat4.out" | head -1)
        played=$(python3 -c 'import sys; print((int(sys.argv[2]) - int(sys.argv[1])) / 1000)' "${onset:-0}" "${closed:-0}")
        echo "h4 played the tone $played s by its own clock before it was unticked"
        check "h4 was unticked while the tone played ($played s into it)" \
            'python3 -c "import sys; p=float(sys.argv[1]); sys.exit(not (0<p<$tone_seconds-1))" "$played"'
        check "h4's player wrote the 1 kHz tone only until it was unticked ($secs s at $hz Hz, played $played s)" \
            'python3 -c "import sys; h,s,p=map(float,sys.argv[1:4]); sys.exit(not (abs(h-1000)<30 and min(0.5,p/2)<s<p+1))" "$hz" "$secs" "$played"'
        # A starved sound server may have taken only the start of it.
        check "h4's sink heard the tone (peak $sinkPeak, $sinkSecs s)" \
            'python3 -c "import sys; p,s=map(float,sys.argv[1:3]); sys.exit(not (p>3000 and s>0))" "$sinkPeak" "$sinkSecs"'
    else
        check "h$i's player wrote about 1 kHz for the tone's length ($secs s at $hz Hz, longest gap $gap ms, hole ${hole:-none} ms)" \
            'python3 -c "import sys; h,s,g,o=map(float,sys.argv[1:5]); sys.exit(not (abs(h-1000)<30 and abs(s-$tone_seconds)<1.0 and g<$hole_ms and o<$hole_ms))" "$hz" "$secs" "$gap" "${hole:-99999}"'
        # A starved sound server ran dry for seconds on a loaded machine; it still heard most of
        # the tone.
        check "h$i's sink heard the tone (peak $sinkPeak, $sinkSecs s)" \
            'python3 -c "import sys; p,s=map(float,sys.argv[1:3]); sys.exit(not (p>3000 and s>$tone_seconds/2))" "$sinkPeak" "$sinkSecs"'
    fi
    check "h$i's player wrote the tone loud (peak $peak)" '[ "${peak%.*}" -gt 3000 ]'
    # h4 is unticked a second into the tone: one picture of its screen before that.
    a=$(spread "seat$i-a"); b=$a
    [ $i = 4 ] || b=$(spread "seat$i-b")
    echo "h$i screenshots: grey spread $a, $b"
    check "h$i's screen shows the picture" 'python3 -c "import sys; sys.exit(not (float(sys.argv[1])>0.1 and float(sys.argv[2])>0.1))" "$a" "$b"'
    flash=$(sed -n 's/^live flash //p' "$work/seat$i.out" | head -1)
    heard=$(sed -n 's/^live tone //p' "$work/seat$i.out" | head -1)
    if [ -n "$flash" ] && [ -n "$heard" ]; then
        echo "h$i picture-to-sound offset: $((heard - flash)) ms (positive: the sound comes later)"
    else
        echo "h$i picture-to-sound offset: not measured (flash ${flash:-none}, tone ${heard:-none})"
    fi
    grep '^live summary' "$work/seat$i.out" | head -1 | sed "s/^/h$i /" || true
    grep '^live sound counts' "$work/seat$i.out" | head -1 | sed "s/^/h$i /" || true
done
check "h4's view closed when it was unticked" 'has seat4.out "^live window 0$"'
check "h2 and h3 kept playing after h4 was unticked" \
    '[ "$(grep -c "^live displayed 0" "$work/seat2.out")" = 1 ] && [ "$(grep -c "^live displayed 0" "$work/seat3.out")" = 1 ]'
echo "h3 loss: $(grep -o 'packets [0-9]* bytes [0-9]*' "$work/nft.txt" | head -1)"
check "h3 lost datagrams of the group" 'grep -qE "packets [1-9]" "$work/nft.txt"'
h3=$(grep '^live summary' "$work/seat3.out" | head -1)
h3fps=$(echo "$h3" | sed -n 's/.* fps \([0-9.]*\).*/\1/p')
# The longest gap before the teacher's program stopped (the summary's spans the stop too).
stalled=$(cat "$work/stalled" 2>/dev/null || echo 0)
h3gap=$(awk -v stalled="$stalled" '/^live gap / && $6 < stalled && $3 > longest {longest = $3} /^live picture / {seen = 1}
                                   END {if (seen) print longest + 0}' "$work/seat3.out")
echo "h3 with 5 % loss: pictures $h3; sound written longest gap $(field "$(tone "$work/written3-1.wav")" gapMs) ms, hole $(sed -n 's/^live sound written 1 .* hole //p' "$work/seat3.out" | head -1) ms; sink longest gap $(field "$(tone "$work/sink3.wav")" gapMs) ms"
h3gapText="longest gap ${h3gap:-none} ms"
[ "$h3gap" = 0 ] && h3gapText="no gap of 1.5 s or more"
check "h3's pictures kept going through the loss (fps ${h3fps:-0}, $h3gapText before the teacher's program stopped)" \
    'python3 -c "import sys; sys.exit(not (float(sys.argv[1] or 0)>2 and int(sys.argv[2] or 99999)<2000))" "$h3fps" "$h3gap"'
e=$(spread seat2-end)
check "the last picture stayed on h2 after the file ended (grey spread $e)" 'python3 -c "import sys; sys.exit(not float(sys.argv[1])>0.1)" "$e"'
replay=$(grep -m1 "^forge replay frame" "$work/forger.out" 2>/dev/null || true)
echo "h5 sent again: ${replay:-nothing}"
check "h5 sent the newest picture and sound packets again after 4 s of quiet" '[ -n "$replay" ] && ! echo "$replay" | grep -q "sound none"'
for i in 2 3; do
    back=$(awk -v stalled="$stalled" '/^live gap / && $6 > stalled {print $3; exit}' "$work/seat$i.out")
    check "h$i showed the picture again after the teacher's program stopped (${back:-no} ms without one)" '[ -n "$back" ]'
done
grep '^live stats' "$work/central.out" | tail -1 || true
if [ $status != 0 ]; then
    for f in central.err seat2.err seat3.err seat4.err forger.out; do
        echo "--- $f"; tail -30 "$work/$f" 2>/dev/null || true
    done
fi
exit $status
