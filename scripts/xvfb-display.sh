#!/bin/bash
# Runs a command against an Xvfb server of its own. The display number is held by a lock file for
# the whole run, so parallel tests (and tests inside network namespaces, where X's abstract sockets
# are not shared) never pick the same number.
# With -a it says on stderr which display it started and how to look at it.
#   usage: scripts/xvfb-display.sh [-a] [-s WxHxD] COMMAND [ARGS...]
set -uo pipefail
screen=1280x800x24
announce=
[ "${1:-}" = "-a" ] && { announce=1; shift; }
[ "${1:-}" = "-s" ] && { screen=$2; shift 2; }
[ $# -gt 0 ] || { echo "usage: $0 [-a] [-s WxHxD] COMMAND [ARGS...]" >&2; exit 64; }
work=$(mktemp -d -t kestranel-xvfb.XXXXXX)
xvfb_pid=
finish() { [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }; rm -rf "$work"; }
trap finish EXIT
locks=/tmp/.kestranel-xvfb-locks
mkdir -p "$locks"
n=400
while :; do
    exec {lockfd}> "$locks/$n.lock"
    if flock -n "$lockfd" && [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
        exec 3> "$work/ready"
        Xvfb ":$n" -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 2> "$work/xvfb.log" {lockfd}>&- &
        xvfb_pid=$!
        exec 3>&-
        for _ in $(seq 400); do
            [ -s "$work/ready" ] && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.025
        done
        [ -s "$work/ready" ] && break
        kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=
    fi
    exec {lockfd}>&-
    n=$((n + 1))
    [ "$n" -gt 2000 ] && { echo "no free X display" >&2; cat "$work/xvfb.log" >&2; exit 70; }
done
export DISPLAY=":$n"
unset XAUTHORITY
if [ -n "$announce" ]; then
    cat >&2 <<EOT
No DISPLAY was set: running on a virtual X server of its own, display :$n (${screen%x*}).
To look at it, take a picture of the screen while it runs:
    DISPLAY=:$n import -window root screen.png
    DISPLAY=:$n xwd -root -silent | convert xwd:- screen.png
or set DISPLAY to a real display before starting.
EOT
fi
"$@"
