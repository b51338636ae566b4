#!/bin/sh
# Installs the Debian packages that the chosen build needs; does nothing when all are present.
#   setup.sh [BUILD_DIR [ON|OFF]]
# ON builds the tests and benchmarks too, OFF only the program. Without it, a configured BUILD_DIR
# (default: build) keeps the choice it was configured with, and a new one builds the tests.
set -e
build=${1:-build}
tests=${2:-}
if [ -z "$tests" ]; then
    tests=ON
    if [ -f "$build/CMakeCache.txt" ] &&
        grep -Eiq '^KAVREL_BUILD_TESTS:BOOL=(OFF|0|NO|FALSE|N)$' "$build/CMakeCache.txt"; then
        tests=OFF
    fi
fi
PACKAGES="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev libsqlite3-dev libcurl4-openssl-dev \
qt6-translations-l10n"
case "$tests" in
ON | on | 1) PACKAGES="$PACKAGES libgtest-dev libgmock-dev libbenchmark-dev libssl-dev sqlite3" ;;
OFF | off | 0) ;;
*)
    echo "setup.sh: the second argument is ON or OFF, not '$tests'" >&2
    exit 2
    ;;
esac
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "Not root and no sudo here: as root, run" >&2
        echo "  apt-get install$missing" >&2
        echo "then run this command again." >&2
        exit 1
    fi
    SUDO="sudo"
fi
echo "Installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
