#!/bin/sh
# Preprocesses a probe with the exact compile command of a source of each library that links Qt Core
# only (or no Qt): a header of its own must be found, a Qt Widgets or Qt Gui header must be refused.
# Usage: QtCoreOnlyBuildTest.sh BUILD_DIR   (configured with compile_commands.json)
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
commands="$build/compile_commands.json"
[ -f "$commands" ] || { echo "FAILED: no $commands"; exit 1; }

# The command that compiles a source, JSON escapes undone.
command_of() {
    awk -v file="$1" '
        /^ *"command": / { command = $0 }
        /^ *"file": / && index($0, "\"" file "\"") { print command; exit }
    ' "$commands" | sed 's/^ *"command": "//; s/",$//; s/\\"/"/g; s/\\\\/\\/g'
}

failures=0
# source of the library | a header of its own | what the compiler says about a widget header
while IFS='|' read -r source own says; do
    [ -n "$source" ] || continue
    command=$(command_of "$source_dir/$source")
    if [ -z "$command" ]; then
        echo "FAILED $source: no compile command"; failures=$((failures + 1)); continue
    fi
    for probe in own "QtWidgets/QWidget" "QtGui/QImage" "QtWidgets/QtWidgets"; do
        header=$probe
        [ "$probe" = own ] && header=$own
        printf '#include <%s>\n' "$header" > "$work/probe.cpp"
        probe_command=$(printf '%s\n' "$command" | sed "s# -o [^ ]*# -o $work/probe.i#; s# -c [^ ]*# -E $work/probe.cpp#")
        if (cd "$build" && eval "$probe_command") > "$work/out" 2>&1; then got=accepted; else got=refused; fi
        if [ "$probe" = own ]; then
            [ "$got" = accepted ] && continue
            echo "FAILED $source: its own header $own is not found with its command"; cat "$work/out"
        elif [ "$got" = refused ] && grep -qF "$says" "$work/out"; then
            echo "ok $source refuses <$header>"; continue
        else
            echo "FAILED $source: <$header> $got, expected a refusal saying: $says"; cat "$work/out"
        fi
        failures=$((failures + 1))
    done
done <<CASES
crypto/Md5Hash.cpp|crypto/Md5Hash.h|No such file
platform/base/IniFile.cpp|platform/base/IniFile.h|links Qt Core only
platform/database/DbConnection.cpp|platform/database/DbConnection.h|links Qt Core only
platform/deviceio/SerialPort.cpp|platform/deviceio/SerialPort.h|links Qt Core only
core/Languages.cpp|core/UserDatabase.h|links Qt Core only
tools/MakeDb.cpp|tools/MakeDb.h|links Qt Core only
CASES

[ $failures -eq 0 ]
