#!/bin/sh
# Runs scripts/check-layers.sh on small trees that carry this project's README.md (so its declared
# folder graph) and one source file each: an include the graph allows must pass, every other one
# must fail and name the offending file.
set -u
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# case name | file to write | its include line | expected: pass or fail | what the error names
while IFS='|' read -r name file include expect names; do
    [ -n "$name" ] || continue
    tree="$work/$name"
    mkdir -p "$tree/$(dirname "$file")" "$tree/library" "$tree/core"
    cp "$source_dir/README.md" "$tree/"
    echo '#include "core/Shared.h"' > "$tree/library/Base.cpp"
    echo '#pragma once' > "$tree/core/Shared.h"
    printf '%s\n' "$include" > "$tree/$file"
    if sh "$source_dir/scripts/check-layers.sh" "$tree" > "$work/out" 2> "$work/err"; then got=pass; else got=fail; fi
    if [ "$got" != "$expect" ]; then
        echo "FAILED $name: expected $expect, got $got"; cat "$work/out" "$work/err"
        failures=$((failures + 1))
    elif [ "$expect" = fail ] && ! grep -qF "$names" "$work/err"; then
        echo "FAILED $name: the error does not name $names"; cat "$work/err"
        failures=$((failures + 1))
    else
        echo "ok $name"
    fi
done <<'CASES'
downward include|device/Uploads.cpp|#include "library/ProgramFile.h"|pass
system header in angles|device/Port.cpp|#include <sys/ioctl.h>|pass
platform layer below|platform/deviceio/Port.cpp|#include "platform/base/IniFile.h"|pass
sideways include|device/Uploads.cpp|#include "complexes/ComplexFile.h"|fail|device/Uploads.cpp
sideways include spaced|device/Uploads.cpp|  #  include   "complexes/ComplexFile.h"|fail|device/Uploads.cpp
app in angles|core/Paths.cpp|#include <app/MainForm.h>|fail|core/Paths.cpp
upward include|library/Tree.cpp|#include "device/DeviceImage.h"|fail|library/Tree.cpp
platform layer sideways|platform/database/Db.cpp|#include "platform/widgets/Dialogs.h"|fail|platform/database/Db.cpp
platform layer upward|platform/base/Ini.cpp|#include <platform/database/DbConnection.h>|fail|platform/base/Ini.cpp
unknown folder included|core/Paths.cpp|#include "gadgets/Gadget.h"|fail|core/Paths.cpp
unknown source folder|gadgets/Gadget.cpp|#include "core/Shared.h"|fail|gadgets/ holds sources
platform without its layer|core/Paths.cpp|#include <platform/IniFile.h>|fail|core/Paths.cpp
loose file in platform|platform/Loose.cpp|#include "platform/base/IniFile.h"|fail|platform/Loose.cpp
sideways include in a .hpp header|device/Uploads.hpp|#include "complexes/ComplexFile.h"|fail|device/Uploads.hpp
upward include in a .cc source|library/Tree.cc|#include <device/DeviceImage.h>|fail|library/Tree.cc
upward include in a .hh header|platform/base/Ini.hh|#include "core/Shared.h"|fail|platform/base/Ini.hh
unknown source folder of .cc files|gadgets/Gadget.cc|#include "core/Shared.h"|fail|gadgets/ holds sources
back up out of the own folder|crypto/Aes.cpp|#include "crypto/../core/Shared.h"|fail|crypto/Aes.cpp
back up in angles|core/Paths.cpp|#include <../app/MainForm.h>|fail|core/Paths.cpp
dot in the path|library/Tree.cpp|#include <./core/Shared.h>|fail|library/Tree.cpp
absolute path in angles|library/Tree.cpp|#include </usr/include/stdio.h>|fail|library/Tree.cpp
widget header by module in the database layer|platform/database/Db.cpp|#include <QtWidgets/QWidget>|fail|platform/database/Db.cpp
gui header by module in device io|platform/deviceio/Port.cpp|#include <QtGui/QImage>|fail|platform/deviceio/Port.cpp
widget header by name in core|core/Paths.cpp|#include <QWidget>|fail|core/Paths.cpp
widget header by file name in core|core/Paths.h|#include "qwidget.h"|fail|core/Paths.h
any Qt header in crypto|crypto/Aes.cpp|#include <QString>|fail|crypto/Aes.cpp
core header by module in the database layer|platform/database/Db.cpp|#include <QtCore/QString>|pass
core header by name in core|core/Paths.cpp|#include <QString>|pass
widget header in a widget folder|core/widgets/Box.cpp|#include <QMessageBox>|pass
shared part with widgets below core|core/widgets/Box.cpp|#include "core/Shared.h"|pass
core above its widget part|core/Paths.cpp|#include "core/widgets/Box.h"|fail|core/Paths.cpp
widget part of core sideways|core/widgets/Box.cpp|#include "platform/deviceio/SerialPort.h"|fail|core/widgets/Box.cpp
CASES

[ $failures -eq 0 ]
