# Shell helpers of the multi-host scripts; sourced, never run. A script that calls wait_for inside
# its `bash -c run_lan` exports it with `export -f wait_for`.

# wait_for FILE PATTERN SECONDS: until a line of FILE matches the extended PATTERN; says which
# pattern it gave up on and fails after SECONDS.
wait_for() {
    local file=$1 pattern=$2 seconds=$3 i
    for i in $(seq $((seconds * 10))); do
        grep -qE -- "$pattern" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "FAIL timed out waiting for '$pattern' in $(basename "$file")"
    return 1
}

# check DESCRIPTION EXPRESSION: evaluates EXPRESSION; prints "ok   DESCRIPTION" when it holds,
# otherwise "FAIL DESCRIPTION" and sets the caller's status to 1.
check() {
    if ! eval "$2"; then
        echo "FAIL $1"
        status=1
    else
        echo "ok   $1"
    fi
}

# has FILE PATTERN: whether a line of the work folder's FILE matches the extended PATTERN.
has() { grep -qE -- "$2" "$work/$1"; }

# q SQL: what the query gives in the record store $db, its lines joined by spaces.
q() { sqlite3 -batch -noheader "$db" "$1" 2>/dev/null | tr '\n' ' ' | sed 's/ $//'; }

# vote_lesson_hosts ARGS...: inside a two-host LAN's run, the central_node $central in h1 (HOME
# $work/home1, password "pw") running the lesson for one seat, with ARGS beside, and the
# seat_client $seat in h2 (HOME $work/home2) that answers it; returns once the seat is started,
# with central_pid set. Their output goes to central.out/.err and seat2.out/.err in $work. A
# script that calls it exports it with `export -f vote_lesson_hosts wait_for`.
vote_lesson_hosts() {
    mkdir -p "$work/home1" "$work/home2"
    in_host 1 env HOME="$work/home1" "$central" --address "$HOST_SUBNET.1" --password "pw" --seconds 120 \
        --lesson 1 "$@" > "$work/central.out" 2> "$work/central.err" &
    central_pid=$!
    wait_for "$work/central.out" "^store " 60 || return 1
    local store
    store=$(sed -n 's/^store //p' "$work/central.out")
    wait_for "$work/central.out" "^chart [0-9a-f]{96}$" 60 || return 1
    in_host 2 env HOME="$work/home2" "$seat" --store "$store" --password "pw" --seconds 100 \
        --answer --choice 1 --tf 1 --delay-ms 100 > "$work/seat2.out" 2> "$work/seat2.err" &
}

# work_with_shots [DIR]: a fresh work folder in $work (removed on exit unless KEEP_WORK is set) and
# the folder of pictures DIR (or one in the work folder) in $shots, emptied of earlier pictures.
work_with_shots() {
    work=$(mktemp -d)
    trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
    shots=${1:-$work/shots}
    mkdir -p "$shots"
    shots=$(readlink -f "$shots")
    rm -f "$shots"/*.png
}

# show_outputs "OUTS" "ERRS": the work folder's output files OUTS without their progress lines and,
# when the caller's status is not 0, the end of the files ERRS.
show_outputs() {
    local f
    for f in $1; do
        echo "--- $f"
        grep -vE "^(progress|stage|shown) " "$work/$f" 2>/dev/null | head -80 || true
    done
    [ "${status:-0}" = 0 ] && return 0
    for f in $2; do
        echo "--- $f"; tail -30 "$work/$f" 2>/dev/null || true
    done
}

# Of the scripts that work the program's windows on the hosts' X servers. They keep their pictures
# in $shots and their files in $work, and export these with `export -f` as wait_for.
# display_of OUT: the X display the program of output file OUT (in the work folder) printed.
display_of() { sed -n 's/^display //p' "$work/$1" | head -1; }
# shoot I OUT NAME: a picture of host I's screen (display from output file OUT) as NAME.png.
shoot() {
    in_host "$1" env DISPLAY="$(display_of "$2")" import -window root "$shots/$3.png" 2>> "$work/shots.err" || true
}
# act WORDS...: the teacher's next action, appended to the central's command file.
act() { echo "$*" >> "$work/commands"; }
