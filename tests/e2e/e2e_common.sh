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
