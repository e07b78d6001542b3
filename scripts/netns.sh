#!/bin/bash
# Runs a command in a private network namespace whose only interface is loopback, with multicast
# on it and 224.0.0.0/4 routed to it, so that nothing the program sends can leave the machine.
#   usage: scripts/netns.sh COMMAND [ARGS...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 64; }
if [ "${KESTRANEL_NETNS:-}" != 1 ]; then
    KESTRANEL_NETNS=1 exec unshare -n -- "$0" "$@"
fi
ip link set lo up
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo src 127.0.0.1
exec "$@"
