#pragma once
// The product's own settings in product.ini beside the executable. The passwords are secrets:
// they never go into a log line, a message or an exception text.
#include <QString>

struct TProductSettings {
    QString ProgramDatabasePassword;
    QString UserDatabasePassword;
    QString UpdateHost;
    QString UpdatePort;   // empty: the HTTPS default port
    QString UpdateCaFile; // CA certificates for the update server; empty: the system's store
    QString MakerWebAddress;
    QString CodePage;

    static TProductSettings Load(); // from product.ini beside the executable; empty values when missing
};
