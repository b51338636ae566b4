#!/bin/sh
# Checks the source folders against the folder graph that README.md declares (the block that starts
# with "folder  Qt  may include" in its Layout section): a folder includes its own headers and those of
# the folders on its line, nothing else, and Qt headers only of the modules its Qt column allows ("-":
# none, "Core": Qt Core only, "Widgets": any). Fails on an include (quoted or angle, any spacing) of a
# folder not on the line, on a quoted include of an unknown folder, on an include path with "." or
# ".." in it or an absolute one, on a Qt header the folder may not use, on a source folder the table
# does not name, and on a cycle in the table. A declared folder may hold declared folders of its own
# (core/widgets in core); a folder that is only their parent (platform) holds no sources itself.
# Every C and C++ source and header suffix is read. Tests, benchmarks and the build folders sit on
# top and are left out, and so are the headers that cmake/ puts before Qt's.
# Usage: check-layers.sh [ROOT]   (ROOT defaults to the source tree holding this script)
# QT_HEADERS names Qt's include folder; without it qtpaths6 or qmake6 is asked.
set -eu
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# "folder qt allowed..." lines, one per declared folder; "-" stands for "nothing".
graph=$(awk '
    /^```/ { if (inTable) exit; next }
    /^folder[[:space:]]+Qt[[:space:]]+may include[[:space:]]*$/ { inTable = 1; next }
    inTable && NF > 0 { line = $1 " " $2; for (i = 3; i <= NF; i++) if ($i != "-") line = line " " $i; print line }
' README.md)
if [ -z "$graph" ]; then
    echo "error: README.md declares no folder graph (a block starting with \"folder  Qt  may include\")" >&2
    exit 1
fi
declared=$(echo "$graph" | awk '{ print $1 }')

status=0
fail() {
    echo "error: $*" >&2
    status=1
}

# The Qt column holds one of the three levels.
bad_qt=$(echo "$graph" | awk '$2 != "-" && $2 != "Core" && $2 != "Widgets" { print $1 " (" $2 ")" }')
[ -z "$bad_qt" ] || fail "README.md: the Qt column is -, Core or Widgets, not: $bad_qt"

# Every name on the right must be a declared folder, and the table itself must be acyclic.
for to in $(echo "$graph" | awk '{ for (i = 3; i <= NF; i++) print $i }' | sort -u); do
    echo "$declared" | grep -qx "$to" || fail "README.md: '$to' may be included but is no declared folder"
done
if ! order=$(echo "$graph" | awk '{ for (i = 3; i <= NF; i++) print $1, $i }' | tsort 2>&1 >/dev/null); then
    fail "README.md: the declared graph has a cycle: $order"
elif [ -n "$order" ]; then
    fail "README.md: $order"
fi

# The files read: every C and C++ source and header, and the templates configured into them.
sources() {
    find "$@" -type f \( -name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.hxx' -o -name '*.h++' \
        -o -name '*.H' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.c++' \
        -o -name '*.C' -o -name '*.ipp' -o -name '*.inl' -o -name '*.tpp' -o -name '*.ixx' -o -name '*.cppm' \
        -o -name '*.in' \) -print
}

# A source folder nobody declared would escape the check. A folder that is no declared folder but
# the parent of declared ones holds only those.
left_out="tests bench cmake docs resources scripts"
for dir in */ */*/; do
    dir=${dir%/}
    [ -d "$dir" ] || continue
    top=${dir%%/*}
    case " $left_out " in *" $top "*) continue ;; esac
    case "$top" in build* | .*) continue ;; esac
    echo "$declared" | grep -qx "$dir" && continue
    if [ "$dir" = "$top" ]; then
        if echo "$declared" | grep -q "^$dir/"; then
            loose=$(sources "$dir" | awk -F/ 'NF == 2')
            [ -z "$loose" ] || fail "source files directly in $dir/, outside its layers: $loose"
            continue
        fi
        [ -z "$(sources "$dir" | head -n 1)" ] || fail "$dir/ holds sources but README.md's folder graph does not name it"
    elif ! echo "$declared" | grep -qx "$top"; then
        [ -z "$(sources "$dir" | head -n 1)" ] || fail "$dir/ holds sources but README.md's folder graph does not name it"
    fi
done

# Which Qt module each Qt header belongs to, "module header" a line, for the headers included by
# their bare name (<QWidget>, <qwidget.h>).
qt_headers=${QT_HEADERS:-$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || true)}
qt_index=$(mktemp)
trap 'rm -f "$qt_index"' EXIT
if [ -n "$qt_headers" ] && [ -d "$qt_headers/QtCore" ]; then
    find "$qt_headers" -mindepth 2 -maxdepth 2 -type f | awk -F/ '{ print $(NF - 1), $NF }' > "$qt_index"
else
    fail "cannot find Qt's headers (QtCore) to check the Qt column; set QT_HEADERS"
fi

# Checks every include; prints the edges found, one "from to" a line, and "error: ..." lines for
# the includes outside the graph.
existing=$(for from in $declared; do if [ -d "$from" ]; then echo "$from"; fi; done | awk -F/ '{ print $1 }' | sort -u)
result=$(sources $existing | tr '\n' '\0' | xargs -0 -r grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' |
    awk -v graph="$graph" -v index_file="$qt_index" '
    BEGIN {
        n = split(graph, lines, "\n")
        for (i = 1; i <= n; i++) {
            m = split(lines[i], word, " ")
            known[word[1]] = 1
            qt[word[1]] = word[2]
            if (split(word[1], sub_, "/") > 1) parent[sub_[1]] = 1
            for (j = 3; j <= m; j++) allowed[word[1], word[j]] = 1
        }
        while ((getline entry < index_file) > 0) {
            split(entry, e, " ")
            # A name in QtCore is taken as QtCore even if another module has one of that name.
            if (!(e[2] in module) || e[1] == "QtCore") module[e[2]] = e[1]
        }
    }
    # The declared folder a path lies in: its first two parts when they are declared, else its first.
    function folder(path, parts, part) {
        parts = split(path, part, "/")
        if (parts > 2 && ((part[1] "/" part[2]) in known)) return part[1] "/" part[2]
        return part[1]
    }
    {
        file = $0; sub(/:.*/, "", file)
        line = substr($0, length(file) + 2)
        sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*/, "", line)
        delim = substr(line, 1, 1)
        path = substr(line, 2); sub(/[>"].*/, "", path)
        from = folder(file)
        if (!(from in known)) next # reported by the folder check above

        parts = split(path, part, "/")
        if (substr(path, 1, 1) == "/") {
            print "error: " file ": includes the absolute path " path
            next
        }
        for (i = 1; i <= parts; i++) {
            if (part[i] == "." || part[i] == "..") {
                print "error: " file ": includes " path " (a path with \".\" or \"..\" in it)"
                next
            }
        }

        # The Qt module of a Qt header, by its folder (<QtWidgets/QWidget>) or by its name.
        mod = ""
        if (parts > 1 && part[1] ~ /^Qt[A-Z][A-Za-z]*$/) mod = part[1]
        else if (parts == 1 && (path in module)) mod = module[path]
        if (mod != "") {
            if (qt[from] == "-" || (qt[from] == "Core" && mod != "QtCore"))
                print "error: " file ": includes " path " of " mod ", but " from "/ may use " \
                    (qt[from] == "-" ? "no Qt" : "Qt Core only") " (its Qt column in README.md)"
            next
        }
        if (parts < 2) next

        to = folder(path)
        if (to == from) next
        if (to in known) {
            if ((from, to) in allowed) print from, to
            else print "error: " file ": " from "/ may not include " to "/ (not on its line in README.md)"
        } else if (to in parent) {
            print "error: " file ": includes " to "/ outside its layers"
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
