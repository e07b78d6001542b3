#!/bin/bash
# Fails when a source under src/ includes a header of one of the tree's libraries that its own
# library does not declare as a dependency.
#   usage: scripts/layering.sh SRC_DIR LAYERS_FILE
# LAYERS_FILE is written by CMake (generated/layers.txt): one line per library, its folder below
# src/ followed by the folders of the libraries it declares. A quoted include must start with a
# library folder ("net/wire/ByteCodec.h"), so that no relative path slips past the check.
set -euo pipefail
src=${1:?usage: layering.sh SRC_DIR LAYERS_FILE}
layers=$(realpath "${2:?usage: layering.sh SRC_DIR LAYERS_FILE}")
cd "$src"
grep -rHnoE --include='*.cpp' --include='*.h' \
     '^[[:space:]]*#[[:space:]]*include[[:space:]]*("[^"]+"|<[^>]+>)' . |
awk -v layers="$layers" '
    BEGIN {
        while ((getline line < layers) > 0) {
            n = split(line, f, " ")
            lib[f[1]] = 1
            for (i = 1; i <= n; i++) ok[f[1], f[i]] = 1
        }
        if (length(lib) == 0) { print "layering: no libraries in " layers; exit 2 }
    }
    # The library whose folder holds path: the longest folder that prefixes it.
    function owner(path,   best, l) {
        best = ""
        for (l in lib)
            if (index(path, l "/") == 1 && length(l) > length(best)) best = l
        return best
    }
    {
        # ./folder/File.cpp:LINE:#include "lib/Header.h"
        split($0, part, ":")
        file = substr(part[1], 3)
        where = file ":" part[2]
        inc = $0
        sub(/^[^#]*#[[:space:]]*include[[:space:]]*/, "", inc)
        quoted = substr(inc, 1, 1) == "\""
        inc = substr(inc, 2, length(inc) - 2)
        from = owner(file)
        to = owner(inc)
        if (from == "") next
        if (to == "") {
            if (quoted && inc !~ /(^moc_.*\.cpp|\.moc)$/) {
                print where ": \"" inc "\" names no library folder"
                bad++
            }
            next
        }
        if (!ok[from, to]) {
            print where ": " from " includes " inc ", but does not declare " to
            bad++
        }
    }
    END { if (bad) { print bad " include(s) cross the layering"; exit 1 } }
'
