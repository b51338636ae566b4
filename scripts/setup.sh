#!/bin/sh
# Installs the Debian packages that building and testing need; does nothing when all are present.
set -e
PACKAGES="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev libsqlite3-dev libcurl4-openssl-dev \
libgtest-dev libgmock-dev libbenchmark-dev libssl-dev sqlite3 qt6-translations-l10n"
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
