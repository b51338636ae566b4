#!/bin/sh
# Makes docs/main-window.png and docs/complex-page.png from the program as it is built now, on Qt's
# offscreen platform, with freshly made sample databases in a temporary working folder.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD:-build}
cmake --build "$build" --target kavrel-screenshots kavrel-db KavrelUtility
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/kavrel-db" create "$work" --exe-dir "$build/bin" >/dev/null
mkdir -p "$work/flash" "$work/base"
cd "$work"
QT_QPA_PLATFORM=offscreen "$root/$build/bin/kavrel-screenshots" "$root/docs"
echo "docs/main-window.png and docs/complex-page.png written."
