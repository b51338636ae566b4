#!/bin/sh
# Runs scripts/setup.sh as an ordinary user without sudo, on a machine that has every package of the
# program and none of the tests: a build of the program alone must find nothing missing and pass;
# a build with the tests must fail and name exactly the test packages to install as root.
set -u
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
test_packages="libgtest-dev libgmock-dev libbenchmark-dev libssl-dev sqlite3"

mkdir -p "$work/bin" "$work/off" "$work/on"
ln -s "$(command -v grep)" "$work/bin/grep"
printf '#!/bin/sh\necho 1000\n' > "$work/bin/id"
cat > "$work/bin/dpkg-query" <<FAKE
#!/bin/sh
for package in "\$@"; do :; done
case " $test_packages " in
*" \$package "*) echo "unknown ok not-installed" ;;
*) echo "install ok installed" ;;
esac
FAKE
chmod +x "$work/bin/id" "$work/bin/dpkg-query"
echo "KAVREL_BUILD_TESTS:BOOL=OFF" > "$work/off/CMakeCache.txt"
echo "KAVREL_BUILD_TESTS:BOOL=ON" > "$work/on/CMakeCache.txt"

failures=0
# case name | arguments | expected: pass or fail
while IFS='|' read -r name args expect; do
    [ -n "$name" ] || continue
    # shellcheck disable=SC2086 # the arguments are words
    if PATH="$work/bin" /bin/sh "$source_dir/scripts/setup.sh" $args > "$work/out" 2> "$work/err"; then
        got=pass
    else
        got=fail
    fi
    if [ "$got" != "$expect" ]; then
        echo "FAILED $name: expected $expect, got $got"; cat "$work/out" "$work/err"
        failures=$((failures + 1))
    elif [ "$expect" = fail ] && ! grep -qxF "  apt-get install $test_packages" "$work/err"; then
        echo "FAILED $name: the error does not name the test packages alone"; cat "$work/err"
        failures=$((failures + 1))
    else
        echo "ok $name"
    fi
done <<CASES
a build folder configured without tests|$work/off|pass
the program alone asked for|$work/new OFF|pass
a build folder configured with tests|$work/on|fail
a new build folder builds the tests|$work/new|fail
the tests asked for in a folder configured without|$work/off ON|fail
CASES
[ "$failures" -eq 0 ]
