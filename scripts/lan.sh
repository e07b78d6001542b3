#!/bin/bash
# Builds a private test LAN and runs one command against it: N hosts h1..hN (network namespaces,
# SUBNET.i/24 on eth0) on one bridge with multicast snooping off, each with a route for
# 224.0.0.0/4 on eth0 and no default route, all inside a private parent network and mount
# namespace, so nothing reaches the machine's own interfaces and everything vanishes on exit.
#   usage: scripts/lan.sh [-n N] [-s SUBNET] -- COMMAND [ARGS...]
# COMMAND runs once in the parent namespace, with the bash function `in_host I CMD...` exported:
# it runs CMD in host I with its own UTS namespace (host name hI) and HOST_INDEX, HOST_NAME and
# HOST_IP set. HOST_COUNT, HOST_SUBNET and HOST_IPS are exported to COMMAND.
set -euo pipefail
count=3
subnet=10.99.0
while [ $# -gt 0 ]; do
    case "$1" in
        -n) count=$2; shift 2 ;;
        -s) subnet=$2; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: $0 [-n N] [-s SUBNET] -- COMMAND [ARGS...]" >&2; exit 64; }
case "$subnet" in
    10.*|192.168.*|172.1[6-9].*|172.2[0-9].*|172.3[01].*) ;;
    *) echo "lan: subnet must be private" >&2; exit 64 ;;
esac

if [ "${KESTRANEL_LAN:-}" != 1 ]; then
    KESTRANEL_LAN=1 exec unshare -n -m --propagation private -- "$0" -n "$count" -s "$subnet" -- "$@"
fi
unset KESTRANEL_LAN

mkdir -p /run/netns
mount -t tmpfs -o mode=755 lan-netns /run/netns

remove_hosts() {
    for i in $(seq 1 "$count"); do
        for pid in $(ip netns pids "h$i" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
        ip netns del "h$i" 2>/dev/null || true
    done
    ip link del br0 2>/dev/null || true
}
trap remove_hosts EXIT

ip link set lo up
ip link add br0 type bridge mcast_snooping 0
ip link set br0 up
ips=""
for i in $(seq 1 "$count"); do
    ip netns add "h$i"
    ip link add "veth$i" type veth peer name eth0 netns "h$i"
    ip link set "veth$i" master br0 up
    ip -n "h$i" link set lo up
    ip -n "h$i" addr add "$subnet.$i/24" dev eth0
    ip -n "h$i" link set eth0 up
    ip -n "h$i" route add 224.0.0.0/4 dev eth0
    ips="$ips $subnet.$i"
done
for i in $(seq 1 "$count"); do
    for _ in $(seq 50); do
        ip -n "h$i" -br link show eth0 | grep -q ' UP ' && break
        sleep 0.05
    done
done
export HOST_COUNT="$count" HOST_SUBNET="$subnet" HOST_IPS="${ips# }"

in_host() {
    local i=$1
    shift
    HOST_INDEX=$i HOST_NAME=h$i HOST_IP=$HOST_SUBNET.$i \
        ip netns exec "h$i" unshare -u -- sh -c 'hostname "$HOST_NAME" && exec "$@"' in_host "$@"
}
export -f in_host

"$@"
