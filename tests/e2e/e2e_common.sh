#!/bin/bash
# Helpers of the multi-host test scripts, sourced by them.
#   wait_for FILE PATTERN SECONDS   waits until a line of FILE matches PATTERN (ERE)
#   check WHAT CONDITION            evaluates CONDITION; on failure prints "FAIL WHAT", sets status=1
#   has FILE PATTERN                whether a line of $work/FILE matches PATTERN

wait_for() {
    local file=$1 pattern=$2 seconds=$3 i
    for i in $(seq $((seconds * 10))); do
        grep -qE -- "$pattern" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "FAIL timed out waiting for '$pattern' in $(basename "$file")"
    return 1
}

check() {
    if ! eval "$2"; then
        echo "FAIL $1"
        status=1
    fi
}

has() { grep -qE -- "$2" "$work/$1"; }
