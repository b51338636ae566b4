#pragma once
// The product's own settings in product.ini beside the executable. The passwords are secrets:
// they never go into a log line, a message or an exception text.
#include <QString>

// Beside the executable.
inline constexpr const char* ProductSettingsFile = "product.ini";

struct TProductSettings {
    QString ProgramDatabasePassword;
    QString UserDatabasePassword;
    QString UpdateHost;
    QString UpdatePort;   // empty: the HTTPS default port
    QString UpdateCaFile; // CA certificates for the update server; empty: the system's store
    QString MakerWebAddress;
    QString CodePage;
    int ProgramFileOffset = 0;   // added to each content byte of a program file
    QString ComplexFileRotation; // rotation schedule of complex files, "1,3,5"
    QString StmSerialNumbers;    // serial numbers of the STM boards, "serial:board" pairs
    QString SysfsRoot;           // where the device search reads sysfs; tests point it elsewhere
    QString DeviceNodeRoot;      // where the device nodes are
    QString DeviceWriteGuard;    // 32-bit guard of the device's page writes, as written

    static TProductSettings Load(); // from product.ini beside the executable; empty values when missing
    static TProductSettings LoadFrom(const QString& file);
};
