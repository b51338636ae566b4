// kavrel-db: makes the database files of a working folder and runs single statements on them.
#include "core/DatabaseConnections.h"
#include "core/ProductSettings.h"
#include "tools/MakeDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTextStream>

namespace {

// The %1 to %4 placeholders are filled with the file-name constants from core/, so the printed
// names always match the files that create makes.
QString Usage() {
    return QString("usage:\n"
                   "  kavrel-db create DIR [--programs N] [--product FILE] [--exe-dir DIR]\n"
                   "  kavrel-db sql FILE KEYTEXT STATEMENT\n"
                   "create makes DIR/%1, DIR/%2, DIR/%3 and the\n"
                   "empty folders DIR/flash and DIR/base. The passwords come from %4 in the\n"
                   "--exe-dir folder (default: this program's folder) or from --product FILE.\n"
                   "--programs N writes a generated library of N programs per section table.\n"
                   "sql opens FILE with KEYTEXT as it is (empty for a plain file) and prints the rows.\n"
                   "KEYTEXT - reads the key text from the first line of standard input instead, so that\n"
                   "it does not show in the process list.\n")
        .arg(ProgramDatabaseFile, UserDatabaseFile, EditorDatabaseFile, ProductSettingsFile);
}

// Prints the message and then the whole usage text. Status 2 marks a wrong command line and keeps
// it apart from the 1 that a failed create or statement returns.
int UsageError(QTextStream& err, const QString& message) {
    err << "kavrel-db: " << message << "\n" << Usage();
    return 2;
}

// Arguments may come in any order. The single argument without a leading "--" is the folder, and a
// repeated option keeps its last value. Returns 0 on success, 1 when making the databases failed
// and 2 for a wrong command line.
int Create(const QStringList& args, QTextStream& out, QTextStream& err) {
    MakeDb::TCreateOptions options;
    QString exeDir = QCoreApplication::applicationDirPath();
    QString product;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith("--")) {
            if (!options.WorkDir.isEmpty())
                return UsageError(err, "more than one folder given");
            options.WorkDir = arg;
            continue;
        }
        // "--name VALUE" or "--name=VALUE"
        const qsizetype equals = arg.indexOf('=');
        // The split is at the first '=' only, so "--product=a=b.ini" gives the value "a=b.ini".
        const QString name = equals < 0 ? arg : arg.left(equals);
        if (name != "--programs" && name != "--product" && name != "--exe-dir")
            return UsageError(err, "unknown option " + arg);
        // Without '=', the next argument is taken as the value whatever it looks like: in
        // "--product --exe-dir X" the product file is "--exe-dir" and X then counts as the folder.
        QString value;
        if (equals >= 0)
            value = arg.mid(equals + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        // "--programs=" and an option given as the last argument both leave the value empty and
        // end here with status 2.
        if (value.isEmpty())
            return UsageError(err, name + " needs a value");
        if (name == "--programs") {
            bool ok = false;
            // toInt fails on anything but a whole number, so "--programs=abc" and "--programs=0"
            // are both refused below.
            options.SyntheticPrograms = value.toInt(&ok);
            if (!ok || options.SyntheticPrograms < 1)
                return UsageError(err, "--programs needs a positive number");
        } else if (name == "--product") {
            product = value;
        } else {
            exeDir = value;
        }
    }
    if (options.WorkDir.isEmpty())
        return UsageError(err, "create needs a folder");
    // An explicit --product wins; --exe-dir matters only when --product is absent.
    options.ProductFile = product.isEmpty() ? QDir(exeDir).filePath(ProductSettingsFile) : product;
    try {
        const MakeDb::TCreateSummary summary = MakeDb::CreateDatabases(options);
        out << "Created " << QDir(options.WorkDir).filePath("db") << ": " << summary.SectionTables
            << " section tables with " << summary.ProgramsPerLanguage << " programs per language.\n";
        return 0;
    } catch (const MakeDb::TMakeDbError& e) {
        err << "kavrel-db: " << e.Message() << "\n";
        return 1;
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty())
        return UsageError(err, "no command given");
    // The program path was removed above, so the first remaining argument is the command and the
    // rest belong to it.
    const QString command = args.takeFirst();
    if (command == "create")
        return Create(args, out, err);
    if (command == "sql") {
        if (args.size() != 3)
            return UsageError(err, "sql needs FILE, KEYTEXT and STATEMENT");
        QString keyText = args[1];
        // readLine drops the line end. An empty standard input yields an empty key text, which
        // RunSql treats as a plain file.
        if (keyText == "-")
            keyText = QTextStream(stdin).readLine();
        return MakeDb::RunSql(args[0], keyText, args[2], out, err);
    }
    if (command == "--help" || command == "-h" || command == "help") {
        out << Usage();
        return 0;
    }
    return UsageError(err, "unknown command " + command);
}
