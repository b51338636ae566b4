#!/bin/sh
# Checks that the source folders depend on each other one way: builds the graph of folder A
# including "B/..." from the #include lines, prints its edges, and fails when the graph has a cycle
# or when a folder below app/ includes app/. Tests and benchmarks sit on top and are left out.
set -eu
cd "$(dirname "$0")/.."

folders="platform crypto core library complexes device tools app"
below_app="platform crypto core library complexes device"

edges=$(for from in $folders; do
    [ -d "$from" ] || continue
    grep -rhoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z]+/' \
        --include='*.h' --include='*.cpp' "$from" |
        sed -E 's@.*"([a-z]+)/@\1@' | sort -u |
        while read -r to; do
            if [ "$to" != "$from" ]; then echo "$from $to"; fi
        done
done)

echo "folder includes folder:"
echo "$edges" | sed 's/^/  /; s/ \([a-z]*\)$/ -> \1/'

status=0
for from in $below_app; do
    if echo "$edges" | grep -qx "$from app"; then
        echo "error: $from/ includes app/:" >&2
        grep -rnE '#[[:space:]]*include[[:space:]]+"app/' "$from" >&2 || true
        status=1
    fi
done

# tsort reports a loop on standard error and exits non-zero when the graph has a cycle.
if ! order=$(echo "$edges" | tsort 2>&1 >/dev/null); then
    echo "error: the folders include each other in a cycle:" >&2
    echo "$order" >&2
    status=1
elif [ -n "$order" ]; then
    echo "error: $order" >&2
    status=1
fi

if [ $status -eq 0 ]; then echo "acyclic; nothing below app/ includes app/"; fi
exit $status
