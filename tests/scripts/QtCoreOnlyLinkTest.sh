#!/bin/sh
# Configures a small project whose Qt-Core-only library links another library: the configuration
# must stop when that one links Qt Widgets or Qt Gui, even privately, and go through otherwise.
set -u
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# case | what the library below links | expected: pass or fail | what the error says
while IFS='|' read -r name links expect says; do
    [ -n "$name" ] || continue
    if cmake -S "$source_dir/tests/scripts/qt-core-only-link" -B "$work/$expect-$$" \
        -DKAVREL_SOURCE_DIR="$source_dir" "-DBELOW_LINKS=$links" > "$work/out" 2>&1; then got=pass; else got=fail; fi
    rm -rf "$work/$expect-$$"
    if [ "$got" != "$expect" ]; then
        echo "FAILED $name: expected $expect, got $got"; cat "$work/out"; failures=$((failures + 1))
    elif [ "$expect" = fail ] && ! grep -qF "$says" "$work/out"; then
        echo "FAILED $name: the error does not say $says"; cat "$work/out"; failures=$((failures + 1))
    else
        echo "ok $name"
    fi
done <<'CASES'
Qt Core below|Qt6::Core|pass
Qt Widgets below|Qt6::Widgets|fail|facts links Qt Core only, but reaches Qt6::Widgets through below
Qt Gui below, privately|Qt6::Gui|fail|facts links Qt Core only, but reaches Qt6::Gui through below
CASES

[ $failures -eq 0 ]
