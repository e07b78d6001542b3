#!/bin/bash
# Runs a command against a private PulseAudio server of its own with two null sinks, "sinkOne" and
# "sinkTwo"; the second is the default, so a list that puts the default first has to move it. The
# server's runtime folder is private to the run and the server is stopped by its pid at the end.
# The other sound system Qt lists, ALSA, gets a private configuration too: one output, "default",
# which discards what it is given. With the machine's own configuration each ALSA device Qt lists
# walks every plugin definition there, loading and unloading a library per step; under
# ThreadSanitizer, which looks at every loaded library at each load and unload, one listing took
# a minute and more.
#   usage: tests/support/pulse-sinks.sh COMMAND [ARGS...]
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 64; }
command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed" >&2; exit 69; }
dir=$(mktemp -d -t kestranel-pulse.XXXXXX)
chmod 700 "$dir"
mkdir -p "$dir/run" "$dir/home"
chmod 700 "$dir/run"
HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" pulseaudio --daemonize=no --system=false -n \
    --exit-idle-time=-1 --use-pid-file=no \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/run/native" \
    --load="module-null-sink sink_name=sinkOne rate=48000 channels=2" \
    --load="module-null-sink sink_name=sinkTwo rate=44100 channels=2" \
    --log-target=file:"$dir/pulse.log" &
server=$!
finish() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"; }
trap finish EXIT
export PULSE_SERVER="unix:$dir/run/native"
cat > "$dir/alsa.conf" <<'EOF'
pcm.!default {
    type null
    hint { show on description "Discards all samples" }
}
EOF
export ALSA_CONFIG_PATH="$dir/alsa.conf"
ready=
for _ in $(seq 200); do
    pactl info >/dev/null 2>&1 && { ready=1; break; }
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
[ -n "$ready" ] || { echo "the private sound server did not start:" >&2; cat "$dir/pulse.log" >&2; exit 70; }
pactl set-default-sink sinkTwo >/dev/null
"$@"
