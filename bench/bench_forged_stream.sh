#!/bin/bash
# Forged stream packets against a running stream on a private test LAN (scripts/lan.sh): a third
# host sends with the sender's address forged from a raw socket (tests/e2e/address_forger.py) while
# the real stream runs, and what the receivers lost is counted.
#   - "share": the central (central_node, the program's composition) in h1 shares its desktop, on
#     an X server of its own where a painter changes a frame counter every 125 ms
#     (tests/e2e/share_painter), with two seats (seat_client) in h2 and h3 that read the counter
#     back from every picture they are handed; the forger runs in h4. For each attack: the longest
#     time a seat showed no readable picture from the attack's start on, and how long after the
#     forger stopped the seat showed the real picture again; after the forger stopped, when the
#     pictures were real for good (a picture is real when its counter was painted at most 1.5 s
#     before the seat showed it), and how many it showed with a wrong counter (and the oldest's
#     age) or none readable; beside them the seat's decoder failures and its wishes for a key frame
#     in that share (and of them after the forger stopped). In the still-screen attacks the
#     painter stops a few seconds before the forger starts (the share then sends the same picture
#     again about once a second) and goes on 40 s after the forger ends.
#   - "drivers": the stream drivers (rtp_stream_sender, 1 000 frames at 25 a second with sound, and
#     two rtp_stream_receiver) in h1, h2 and h3; the forger in h4 starts 8 s into the stream. For
#     each attack: the frames and the sound packets each receiver did not hand out.
# The attacks (address_forger.py says what each sends): next (one forged one-packet frame), next15
# (one before every real frame for 15 s; its payload is the first bytes of a real packet, which the
# seats' depacketizer refuses or passes on as a picture cut short, as that packet was an aggregate
# or a slice), next15cut (the same, each the first 40 bytes of a real picture slice, which the
# decoder takes for a damaged picture), nextslice and next15slice (the same frames made a picture
# slice, which reaches the decoder), ahead15 (one before every real frame for 15 s, numbered 1, 2
# and 3 past the newest in turn), still12 and still45 (the forger continues the numbers for 12 s
# and 45 s while the screen is still), moving15 and moving15slow (the same for 15 s at 25 and 10 a
# second while the screen moves), keyahead15 (the same as ahead15, each frame key-marked and of the
# next key-frame interval), intervalahead15 (of the next interval, not key-marked), tellings and
# tellingskey (after every real frame a whole one-packet frame without parity numbered as each of
# the next two frames, for 15 s: each frame gets two that disagree with each other before its own
# packets; key-marked in tellingskey), tellings2 and tellings2key (two of each: four a frame),
# tellingsheld (tellings with the receiving programs stopped for 400 ms a second into it), rivals2
# and rivals4 (two or four packets of another group size before every real frame for 15 s),
# rivals78 (before each of the next two frames two packets that disagree with each other too, k 7
# and 8, m 3, for 15 s), keywait (a key-marked packet 120 frames ahead, then 2 s of disagreeing
# packets), creep (200 packets, each 24 frame numbers after the
# last, four after every real frame), pacedcreep (the same paced one every 50 ms, each a whole
# key frame of one packet), creepheld and keywaitheld (the same as creep and keywait, with the
# receiving programs stopped for 400 ms a second into it, as a busy PC holds them up),
# behindheld (four whole key-marked one-packet frames 40 behind the newest every 0.3 s for 15 s,
# the receiving programs stopped for 1.5 s a second into it), keyagain (the forger makes the
# sender send a key frame with one junk key-marked frame, records it, and 4 s later sends it once
# more, whole and its parity agreeing, numbered as the next frame of the stream's key-frame
# interval; then it stops), keyagainbare (the same without the key mark), keyagainnext (the same
# claiming the next interval), parity15 (after the last packet of every real frame two junk parity
# packets for the next frame under the tellings it may have, k 2 and 3, m 1, for 15 s),
# parity15one (one, k 2 and 3 in turn), keyslices15 (tellingskey with each frame a picture slice's
# header and junk, 0x45 and 0x41 in turn), sound (eight forged sound packets in sequence; the
# drivers only: the desktop share carries no sound).
# The machine is shared: the load average is printed beside the table.
#   usage: bench/bench_forged_stream.sh share|drivers PATH/TO/central_node PATH/TO/seat_client
#          PATH/TO/share_painter PATH/TO/rtp_stream_sender PATH/TO/rtp_stream_receiver [ATTACK...]
# Build them in a Release tree with the tests (-DKESTRANEL_TESTS=ON: the drivers are test
# programs; cmake --build build/release --target bench_forged_stream, then
# build/release/bench/bench_forged_stream share|drivers ATTACK...). Needs root.
set -euo pipefail
part=$1
central=$(readlink -f "$2")
seat=$(readlink -f "$3")
painter=$(readlink -f "$4")
sender=$(readlink -f "$5")
receiver=$(readlink -f "$6")
shift 6
attacks=${*:-}
root=$(cd "$(dirname "$0")/.." && pwd)
forger="$root/tests/e2e/address_forger.py"
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export part central seat painter sender receiver attacks root forger work

# What the forger is told for each attack, and for how long a share is watched after it.
forge_args() {
    case $1 in
        next) echo "--attack next" ;;
        next15) echo "--attack next --seconds 15" ;;
        next15cut) echo "--attack next --seconds 15 --cut" ;;
        nextslice) echo "--attack next --slice" ;;
        ahead15) echo "--attack next --seconds 15 --ahead 3" ;;
        keyahead15) echo "--attack next --seconds 15 --ahead 3 --key" ;;
        intervalahead15) echo "--attack next --seconds 15 --ahead 3 --next-interval" ;;
        tellings) echo "--attack tellings --per-frame 1 --seconds 15" ;;
        tellingskey) echo "--attack tellings --per-frame 1 --seconds 15 --key" ;;
        tellings2) echo "--attack tellings --per-frame 2 --seconds 15" ;;
        tellings2key) echo "--attack tellings --per-frame 2 --seconds 15 --key" ;;
        tellingsheld) echo "--attack tellings --per-frame 1 --seconds 15" ;;
        keyslices15) echo "--attack tellings --per-frame 1 --seconds 15 --key --slice" ;;
        keyagain) echo "--attack keyagain --seconds 4" ;;
        keyagainbare) echo "--attack keyagain --seconds 4 --bare" ;;
        keyagainnext) echo "--attack keyagain --seconds 4 --next-interval" ;;
        parity15) echo "--attack parity --per-frame 2 --seconds 15" ;;
        parity15one) echo "--attack parity --per-frame 1 --seconds 15" ;;
        next15slice) echo "--attack next --seconds 15 --slice" ;;
        still12) echo "--attack still --seconds 12" ;;
        still45) echo "--attack still --seconds 45" ;;
        moving15) echo "--attack still --seconds 15 --rate 25" ;;
        moving15slow) echo "--attack still --seconds 15 --rate 10" ;;
        rivals2) echo "--attack rivals --per-frame 2 --seconds 15" ;;
        rivals4) echo "--attack rivals --per-frame 4 --seconds 15" ;;
        rivals78) echo "--attack rivals --disagree --seconds 15" ;;
        keywait) echo "--attack keywait --ahead 120 --seconds 2" ;;
        creep) echo "--attack creep --count 200 --step 24 --per-frame 4" ;;
        pacedcreep) echo "--attack creep --count 200 --step 24 --pace 0.05 --whole" ;;
        creepheld) echo "--attack creep --count 200 --step 24 --per-frame 4" ;;
        behindheld) echo "--attack behind --ahead 40 --per-frame 4 --pace 0.3 --seconds 15" ;;
        keywaitheld) echo "--attack keywait --ahead 120 --seconds 2" ;;
        sound) echo "--attack sound --count 8" ;;
    esac
}
export -f forge_args

# hold_up ATTACK I...: a second after the forger began, the programs of hosts I... stop for 400 ms
# (1.5 s in behindheld).
hold_up() {
    local i pids="" hold=0.4
    [ "$1" = behindheld ] && hold=1.5
    shift
    sleep 1
    for i in "$@"; do pids="$pids $(ip netns pids "h$i")"; done
    # shellcheck disable=SC2086
    kill -STOP $pids 2>/dev/null || true
    sleep "$hold"
    # shellcheck disable=SC2086
    kill -CONT $pids 2>/dev/null || true
}
export -f hold_up

run_share() {
    set -euo pipefail
    start_painter() {
        [ -f "$work/painter.pid" ] && kill "$(cat "$work/painter.pid")" 2>/dev/null || true
        in_host 1 env DISPLAY="$(cat "$work/display")" "$painter" 125 3600 >> "$work/paint.out" 2>/dev/null &
        echo $! > "$work/painter.pid"
    }
    mkdir -p "$work/home1"
    : > "$work/commands"
    in_host 1 env HOME="$work/home1" QT_QPA_PLATFORM=offscreen "$root/scripts/xvfb-display.sh" -s 640x480x24 \
        bash -c 'echo "$DISPLAY" > "$1"; "$2" --address "$3" --password pw --seconds 3600 --commands "$4"' \
        central "$work/display" "$central" "$HOST_SUBNET.1" "$work/commands" > "$work/central.out" 2> /dev/null &
    wait_for "$work/central.out" "^chart [0-9a-f]{96}$" 60
    local i
    for i in 2 3; do
        mkdir -p "$work/home$i"
        in_host "$i" env HOME="$work/home$i" QT_QPA_PLATFORM=offscreen "$seat" --password pw --seconds 3600 \
            --share-read --share-pictures > "$work/seat$i.out" 2> "$work/seat$i.err" &
        wait_for "$work/central.out" "^login 1 $((i - 1)) from " 60
    done
    start_painter
    sleep 2
    local n=0 attack observe group still
    for attack in $attacks; do
        [ "$attack" = sound ] && continue
        n=$((n + 1))
        still=0
        case $attack in still*) still=1 ;; esac
        observe=20
        [ $still = 1 ] && observe=40
        case $attack in keyagain* | parity*) observe=35 ;; esac
        echo share >> "$work/commands"
        wait_count "$work/central.out" "^share launched " $n 30
        for i in 2 3; do wait_count "$work/seat$i.out" "^share started 1 " $n 30; done
        group=$(sed -n 's/^share stream ssrc [0-9]* group \([0-9.]*\) .*/\1/p' "$work/central.out" | tail -1)
        sleep 5
        if [ $still = 1 ]; then
            kill -STOP "$(cat "$work/painter.pid")"
            sleep 4
        fi
        for i in 2 3; do echo "$attack $(decode_fails "$work/seat$i.err")" >> "$work/fails$i.before"; done
        # shellcheck disable=SC2046
        in_host 4 python3 "$forger" --group "$group" --port 26789 --source "$HOST_SUBNET.1" $(forge_args "$attack") \
            > "$work/forge-$attack.out" 2>&1 &
        case $attack in *held) hold_up "$attack" 2 3 ;; esac
        wait $! || true
        sleep "$observe"
        [ $still = 1 ] && kill -CONT "$(cat "$work/painter.pid")"
        echo unshare >> "$work/commands"
        wait_count "$work/central.out" "^share started 0 " $n 30
        for i in 2 3; do wait_count "$work/seat$i.out" "^share summary " $n 30 || true; done
        # Counted once the share stopped: its presenter writes the count still pending then.
        for i in 2 3; do echo "$attack $(decode_fails "$work/seat$i.err")" >> "$work/fails$i.after"; done
        echo "$attack $n $observe" >> "$work/attacks"
        sleep 2
    done
    echo quit >> "$work/commands"
    sleep 2
    kill "$(cat "$work/painter.pid")" 2>/dev/null || true
    for i in 1 2 3; do kill $(ip netns pids "h$i") 2>/dev/null || true; done
    wait 2>/dev/null || true
}

# The decodes a seat's presenter failed, from its log: a line for the first of a run, then
# summaries ("h264Decoder fail from stream: N more in T ms").
decode_fails() {
    awk '/^h264Decoder fail/ { if (match($0, /: [0-9]+ more in [0-9]+ ms$/)) { split(substr($0, RSTART + 2), n, " "); sum += n[1] } else sum++ }
         END { print sum + 0 }' "$1"
}
export -f decode_fails

run_drivers() {
    set -euo pipefail
    local group=239.61.4.9 port=26789 nack=27123 ssrc=0x4b455354 attack i
    for attack in $attacks; do
        rm -f "$work/go"
        for i in 2 3; do
            mkdir -p "$work/home$i"
            in_host "$i" env HOME="$work/home$i" "$receiver" "$group" "$port" "$ssrc" "$HOST_SUBNET.1" "$nack" 5000 \
                > "$work/$attack-receiver$i.out" 2> /dev/null &
        done
        for i in 2 3; do wait_for "$work/$attack-receiver$i.out" "^ready$" 20; done
        mkdir -p "$work/home1"
        in_host 1 env HOME="$work/home1" "$sender" --nack "$nack" --linger 4000 --go "$work/go" --lead 200 \
            "$group" "$port" 1000 640 480 > "$work/$attack-sent.json" 2> /dev/null &
        local sender_pid=$!
        for i in 2 3; do wait_for "$work/$attack-receiver$i.out" "^linked$" 20 || break; done
        touch "$work/go"
        sleep 8
        # shellcheck disable=SC2046
        in_host 4 python3 "$forger" --group "$group" --port "$port" --source "$HOST_SUBNET.1" $(forge_args "$attack") \
            > "$work/forge-$attack.out" 2>&1 &
        case $attack in *held) hold_up "$attack" 2 3 ;; esac
        wait $! || true
        wait "$sender_pid" || true
        wait
    done
}
source "$root/tests/e2e/e2e_common.sh"
export -f run_share run_drivers wait_for wait_count

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
if [ "$part" = share ]; then
    "$root/scripts/lan.sh" -n 4 -- bash -c run_share || true
else
    "$root/scripts/lan.sh" -n 4 -- bash -c run_drivers || true
fi
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

if [ "$part" = share ]; then
    printf "%-12s %4s %7s %7s %7s %6s %6s %7s %6s %7s\n" attack seat "dark s" "back s" "real s" wrong unread "oldest" fails "wishes"
    while read -r attack n observe; do
        start=$(sed -n "s/^forge [a-z]* start \([0-9]*\)/\1/p" "$work/forge-$attack.out")
        end=$(sed -n "s/^forge [a-z]* end \([0-9]*\) .*/\1/p" "$work/forge-$attack.out")
        if [ -z "$start" ] || [ -z "$end" ]; then
            echo "$attack: the forger did not run: $(head -3 "$work/forge-$attack.out")"
            continue
        fi
        for i in 2 3; do
            # The real pictures of the share that ran the attack: a counter the painter showed at
            # some moment of the two seconds before (a damaged picture may read as an old value).
            read -r dark back < <(awk -v n="$n" -v s="$start" -v e="$end" -v o="$observe" '
                FILENAME ~ /paint.out$/ { painted[$2] = $3; next }
                /^share started 1 / { share++ }
                share == n && /^picture / && ($2 in painted) && painted[$2] <= $3 \
                    && (!(($2 + 1) in painted) || painted[$2 + 1] > $3 - 2000) { t[++c] = $3 }
                END {
                    last = s; dark = 0; ends = s; stop = e + o * 1000
                    for (i = 1; i <= c; i++) {
                        if (t[i] < s) { last = t[i] > last ? t[i] : last; continue }
                        if (t[i] > stop) break
                        if (t[i] - last > dark) { dark = t[i] - last; ends = t[i] }
                        last = t[i]
                    }
                    if (stop - last > dark) { dark = stop - last; ends = stop; more = ">" }
                    # When the longest dark time ended, counted from the end of the forger; one of
                    # under a second is the pace of the share itself.
                    if (dark < 1000) printf "%.1f -\n", dark / 1000
                    else printf "%s%.1f %s%.1f\n", more, dark / 1000, more, (ends > e ? ends - e : 0) / 1000
                }' "$work/paint.out" "$work/seat$i.out")
            f0=$(awk -v a="$attack" '$1 == a { print $2 }' "$work/fails$i.before")
            f1=$(awk -v a="$attack" '$1 == a { print $2 }' "$work/fails$i.after")
            # After the forger's end: when the pictures were real for good (a counter painted at
            # most 1.5 s before the seat showed it, from the first such picture after the last
            # one that was not), the pictures shown with a wrong counter and with none readable,
            # and how long before the oldest wrong one was painted. (The painter notes the time once
            # it painted, so a seat may show a counter a few milliseconds before that.)
            read -r real wrong unread oldest < <(awk -v n="$n" -v e="$end" -v o="$observe" '
                FILENAME ~ /paint.out$/ { painted[$2] = $3; next }
                /^share started 1 / { share++ }
                share == n && /^picture / && $3 > e && $3 <= e + o * 1000 {
                    c = $2; t = $3
                    if (c >= 0 && (c in painted) && painted[c] <= t + 100 && (!((c + 1) in painted) || painted[c + 1] > t - 1500)) {
                        if (!back) back = t
                        next
                    }
                    back = 0
                    if (c < 0) { unread++; next }
                    wrong++
                    if ((c in painted) && t - painted[c] > oldest) oldest = t - painted[c]
                }
                END {
                    if (back) printf "%.1f", (back - e) / 1000; else printf ">%.1f", o
                    printf " %d %d %s\n", wrong, unread, oldest ? sprintf("%.1f", oldest / 1000) : "-"
                }' "$work/paint.out" "$work/seat$i.out")
            wishes=$(awk -v s="$start" -v e="$end" -v o="$observe" '/^wish sent / && $3 >= s && $3 <= e + o * 1000 { n++; if ($3 > e) a++ } END { printf "%d/%d\n", n, a }' "$work/seat$i.out")
            printf "%-12s %4s %7s %7s %7s %6s %6s %7s %6s %7s\n" "$attack" "h$i" "$dark" "$back" "$real" "$wrong" "$unread" "$oldest" "$((f1 - f0))" "$wishes"
        done
    done < "$work/attacks"
    echo "dark s: the longest time without a real picture from the forger's start until 20 s after its end (40 s for the still screen, 35 for keyagain and parity); '>' the seat showed none until then"
    echo "back s: from the forger's end to the end of that time (0: it ended while the forger ran; -: under a second)"
    echo "real s: from the forger's end until the pictures were real for good (a counter painted at most 1.5 s before the seat showed it); wrong, unread: pictures after the end with a counter that was not (oldest s: the oldest's age), with none readable"
    echo "fails: the seat's decoder failures in that share; wishes: its wishes for a key frame from the forger's start / after its end"
else
    printf "%-10s %9s %14s %14s %14s\n" attack receiver "frames lost" "sound lost" "sound restarts"
    for attack in $attacks; do
        sent=$(tail -1 "$work/$attack-sent.json" 2>/dev/null || echo "{}")
        for i in 2 3; do
            python3 - "$sent" "$work/$attack-receiver$i.out" "$attack" "h$i" <<'PY'
import json, sys
sent = json.loads(sys.argv[1] or "{}")
lines = [l for l in open(sys.argv[2]) if l.startswith("{")]
got = json.loads(lines[-1]) if lines else {}
frames = sent.get("framesSent", 0) - got.get("frames", 0)
sound = sent.get("audioSent", 0) - got.get("sound", 0)
restarts = got.get("soundRestarts", "-")
print("%-10s %9s %14d %14d %14s" % (sys.argv[3], sys.argv[4], frames, sound, restarts))
PY
        done
    done
fi
echo "load average before: $load_before, after: $load_after ($(nproc) cores, shared with other work)"
