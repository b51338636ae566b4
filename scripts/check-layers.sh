#!/bin/sh
# Checks the source folders against the folder graph that README.md declares (the block that starts
# with "folder  may include" in its Layout section): a folder includes its own headers and those of
# the folders on its line, nothing else. Fails on an include (quoted or angle, any spacing) of a
# folder not on the line, on a quoted include of an unknown folder, on a source folder the table does
# not name, and on a cycle in the table. The four folders of platform/ are layers of their own.
# Tests, benchmarks and the build folders sit on top and are left out.
# Usage: check-layers.sh [ROOT]   (ROOT defaults to the source tree holding this script)
set -eu
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# "folder allowed..." lines, one per declared folder; "-" stands for "nothing".
graph=$(awk '
    /^```/ { if (inTable) exit; next }
    /^folder[[:space:]]+may include[[:space:]]*$/ { inTable = 1; next }
    inTable && NF > 0 { line = $1; for (i = 2; i <= NF; i++) if ($i != "-") line = line " " $i; print line }
' README.md)
if [ -z "$graph" ]; then
    echo "error: README.md declares no folder graph (a block starting with \"folder  may include\")" >&2
    exit 1
fi
declared=$(echo "$graph" | awk '{ print $1 }')

status=0
fail() {
    echo "error: $*" >&2
    status=1
}

# Every name on the right must be a declared folder, and the table itself must be acyclic.
for to in $(echo "$graph" | awk '{ for (i = 2; i <= NF; i++) print $i }' | sort -u); do
    echo "$declared" | grep -qx "$to" || fail "README.md: '$to' may be included but is no declared folder"
done
if ! order=$(echo "$graph" | awk '{ for (i = 2; i <= NF; i++) print $1, $i }' | tsort 2>&1 >/dev/null); then
    fail "README.md: the declared graph has a cycle: $order"
elif [ -n "$order" ]; then
    fail "README.md: $order"
fi

# A source folder nobody declared would escape the check; platform/ holds only its four folders.
left_out="tests bench docs resources scripts"
for dir in */ platform/*/; do
    dir=${dir%/}
    [ -d "$dir" ] || continue
    case " $left_out " in *" $dir "*) continue ;; esac
    case "$dir" in build* | .*) continue ;; esac
    if [ "$dir" = platform ]; then
        loose=$(find platform -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \))
        [ -z "$loose" ] || fail "source files directly in platform/, outside its layers: $loose"
        continue
    fi
    echo "$declared" | grep -qx "$dir" && continue
    if [ -n "$(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.in' \) | head -n 1)" ]; then
        fail "$dir/ holds sources but README.md's folder graph does not name it"
    fi
done

# Checks every include of a path with a folder in it; prints the edges found, one "from to" a line,
# and "error: ..." lines for the includes outside the graph.
existing=$(for from in $declared; do if [ -d "$from" ]; then echo "$from"; fi; done)
result=$(find $existing -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.in' \) -exec grep -HE \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]*/' {} + |
    awk -v graph="$graph" '
    BEGIN {
        n = split(graph, lines, "\n")
        for (i = 1; i <= n; i++) {
            m = split(lines[i], word, " ")
            known[word[1]] = 1
            for (j = 2; j <= m; j++) allowed[word[1], word[j]] = 1
        }
    }
    {
        file = $0; sub(/:.*/, "", file)
        line = substr($0, length(file) + 2)
        sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*/, "", line)
        delim = substr(line, 1, 1)
        path = substr(line, 2); sub(/[>"].*/, "", path)
        parts = split(path, part, "/")
        to = part[1]
        if (to == "platform" && parts > 2) to = to "/" part[2]
        split(file, fpart, "/")
        from = fpart[1]
        if (from == "platform") from = from "/" fpart[2]
        if (to == from) next
        if (to in known) {
            if ((from, to) in allowed) print from, to
            else print "error: " file ": " from "/ may not include " to "/ (not on its line in README.md)"
        } else if (to == "platform") {
            print "error: " file ": includes platform/ outside its four layers"
        } else if (delim == "\"") {
            # A quoted include names a header of this tree; an angle one may be a system header.
            print "error: " file ": includes the unknown folder " to "/"
        }
    }')
if echo "$result" | grep -q '^error: '; then
    echo "$result" | grep '^error: ' >&2
    status=1
fi

echo "folder includes folder:"
echo "$result" | grep -v '^error: ' | sort -u | sed 's/^/  /; s/ \([^ ]*\)$/ -> \1/'

if [ $status -eq 0 ]; then echo "every include follows the folder graph in README.md"; fi
exit $status
