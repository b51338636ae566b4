#!/bin/sh
# The README's pictures are drawn in English with the drawing tool's own settings: from a program
# folder whose saved language is Russian they come out the same as from one whose saved language is
# English, and the saved settings stay as they were.
# Usage: ScreenshotsTest.sh BIN_DIR (the build's folder of the program and its files)
set -eu
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for language in Russian English; do
    program="$work/$language-program"
    mkdir -p "$program"
    cp -R "$bin/languages" "$bin/help" "$bin/product.ini" "$program/"
    ln -s "$bin/KavrelUtility" "$program/KavrelUtility"
    # The tool takes the program's files from its own folder, as it does beside the build's program.
    cp "$bin/kavrel-screenshots" "$program/"
    printf '[Settings]\nLanguage=%s\n' "$language" > "$program/settings.ini"
    cp "$program/settings.ini" "$work/$language-saved.ini"
    "$bin/kavrel-db" create "$work/$language-work" --exe-dir "$program" >/dev/null
    mkdir -p "$work/$language-work/flash" "$work/$language-work/base" "$work/$language-pictures"
    (cd "$work/$language-work" &&
        QT_QPA_PLATFORM=offscreen "$program/kavrel-screenshots" "$work/$language-pictures")
    cmp -s "$program/settings.ini" "$work/$language-saved.ini" ||
        { echo "FAILED: the saved settings of the $language folder were changed"; exit 1; }
done
for picture in main-window.png complex-page.png; do
    [ -s "$work/English-pictures/$picture" ] || { echo "FAILED: no $picture drawn"; exit 1; }
    cmp -s "$work/Russian-pictures/$picture" "$work/English-pictures/$picture" ||
        { echo "FAILED: $picture differs after Russian was saved"; exit 1; }
done
echo "ok"
