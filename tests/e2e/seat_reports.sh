#!/bin/bash
# The seats' screen and power reports across three hosts of a private test LAN, on the central's
# seat map in the program's window (seat_map_node --reports, X display of this script). Two seats
# log in from h2 and h3, each on an X display of its own, on a short
# report timing (first report after 1 s, then every 4 s). h2 reads its power from a fake supply
# folder (AC 0, battery 42) named in its settings; h3 has none (a machine without a battery). The
# tiles show each seat's screen picture, every new picture replaces the previous file, which is
# deleted, and the power text follows the reports.
#   usage: tests/e2e/seat_reports.sh PATH/TO/seat_map_node PATH/TO/seat_client OUTPUT_FOLDER
set -euo pipefail
central=$(readlink -f "$1")
seat=$(readlink -f "$2")
out=$(mkdir -p "$3" && readlink -f "$3")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
[ -n "${DISPLAY:-}" ] || { echo "FAIL needs an X display (run under scripts/xvfb-display.sh)"; exit 1; }
rm -f "$out/seat_reports.png"

source "$(dirname "$0")/e2e_common.sh"

# h2's supplies: mains off, one battery at 42 %.
supplies="$work/power_supply"
mkdir -p "$supplies/AC" "$supplies/BAT0"
echo Mains > "$supplies/AC/type"; echo 0 > "$supplies/AC/online"
echo Battery > "$supplies/BAT0/type"; echo 42 > "$supplies/BAT0/capacity"; echo Discharging > "$supplies/BAT0/status"
mkdir -p "$work/home2/Documents/VorelindKestranelData"
printf '[Power]\nSupplyFolder=%s\n' "$supplies" > "$work/home2/Documents/VorelindKestranelData/config.ini"
# h3's settings name an empty folder: no supply at all.
mkdir -p "$work/none" "$work/home3/Documents/VorelindKestranelData"
printf '[Power]\nSupplyFolder=%s\n' "$work/none" > "$work/home3/Documents/VorelindKestranelData/config.ini"

start_seat() {
    local i=$1
    in_host "$i" env HOME="$work/home$i" "$root/scripts/xvfb-display.sh" -s 320x240x24 \
        "$seat" --password "pw" --seconds 60 --report-ms 1000,4000 > "$work/seat$i.out" 2> "$work/seat$i.err" &
}

run_lan() {
    mkdir -p "$work/home1" "$work/runtime"
    chmod 700 "$work/runtime"
    in_host 1 env HOME="$work/home1" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
        "$central" --address "$HOST_SUBNET.1" --seconds 60 --reports > "$work/central.out" 2> "$work/central.err" &
    local central_pid=$!
    wait_for "$work/central.out" "^session " 40 || return 1
    start_seat 2
    wait_for "$work/central.out" "^login 1 1 from " 40 || return 1
    start_seat 3
    wait_for "$work/central.out" "^login 1 2 from " 40 || return 1
    local ok=1
    for c in 1 2; do
        wait_for "$work/central.out" "^screen 1 $c .* previous gone " 40 || ok=0
        wait_for "$work/central.out" "^power 1 $c " 20 || ok=0
    done
    import -window root "$out/seat_reports.png" 2> /dev/null || true
    kill $(ip netns pids h2) $(ip netns pids h3) 2>/dev/null || true
    kill "$central_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    [ $ok = 1 ]
}
export -f run_lan wait_for start_seat
export central seat work out root

status=0
"$root/scripts/lan.sh" -n 3 -- bash -c run_lan || status=1

screens() { grep -cE "^screen 1 $1 [0-9a-f]{32}_1_$1_[0-9]+\.jpg " "$work/central.out" || true; }

check "both seats came online" 'has central.out "^login 1 1 from " && has central.out "^login 1 2 from "'
check "seat h2 uploaded screens counting on" 'has seat2.out "^screen reported [0-9a-f]{32}_1_1_1\.jpg$" && has seat2.out "^screen reported [0-9a-f]{32}_1_1_2\.jpg$"'
check "each tile took several screens" '[ "$(screens 1)" -ge 2 ] && [ "$(screens 2)" -ge 2 ]'
check "each tile showed its picture inside the window" 'has central.out "^screen 1 1 .* shown 1 fits 1$" && has central.out "^screen 1 2 .* shown 1 fits 1$"'
check "every previous screen file was deleted" '! has central.out "^screen .* previous kept "'
# The picture a tile shows and at most one uploaded just before the seat stopped, a seat.
check "the central keeps no replaced screen file" '[ "$(find "$work/home1" -path "*FtpServer/Screen/*.jpg" -not -path "*/FileMeta/*" | wc -l)" -le 4 ]'
check "the central keeps no resume record of a replaced screen" '[ "$(find "$work/home1" -path "*FtpServer/Screen/FileMeta/*" | wc -l)" -le 4 ]'
check "h2 read AC 0 and 42 % from its supply folder" 'has seat2.out "^power reported 0 42$"'
check "h2's tile shows the battery at 42 %" 'has central.out "^power 1 1 0 42 tile 电池 42%$"'
check "h3 without a battery reads mains and 255" 'has seat3.out "^power reported 1 255$"'
check "h3's tile shows mains without a percentage" 'has central.out "^power 1 2 1 255 tile 电源$"'
check "the seat-map pages loaded without warnings" '! has central.out "^qml-warning.*(SeatHost_Page|SeatTile)"'
if [ $status != 0 ]; then
    for f in central.out seat2.out seat3.out; do echo "--- $f"; tail -20 "$work/$f"; done
fi
exit $status
