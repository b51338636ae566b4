#pragma once
// Checking the update server for a newer build and starting the external updater.
#include <QString>

#include <functional>
#include <optional>

struct TFileVersion;
struct TProductSettings;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace UpdateCheck {

// The four version numbers' decimal digits joined and read as one number: 2.0.10.8 gives 20108.
// Throws TConversionError when the joined digits do not fit 32 bits.
int JoinedBuildNumber(const TFileVersion& version);

// The joined number of the executable's version block; 0 without a block or when it does not fit.
int LocalBuildNumber(const QString& executablePath);

struct TBuildData {
    int ServerBuildNumber = 0;
    QString BuildInfoText; // one line: breaks, control and bidirectional characters are blanks
};

// "<build number>;<information text>" as the server sends it. Throws TConversionError when the text
// before the first ";" (empty without one) is not a number.
TBuildData ParseBuildData(const QString& text);

struct TUpdateOutcome {
    std::optional<QString> MemoLine; // nothing for an older server build
    bool NewerBuild = false;         // the updater may be started
};

// Fetches and reads the build data and decides; every failure of either ends in the error line.
TUpdateOutcome DecideUpdate(int localBuildNumber, const std::function<QString()>& fetchBuildData);

// https://<host>[:<port>]/files/applicationBuildData.txt
QString BuildDataUrl(const TProductSettings& product);

// A check never takes longer than this, setting up the connection included.
inline constexpr long CheckTimeLimitMs = 15000;
inline constexpr long CheckConnectTimeLimitMs = 10000;

// The whole check of the Settings page: the button is disabled first and enabled for a newer build;
// the result line goes to the memo. While the request runs the window paints, busyBar runs and no
// input is taken.
void CheckForUpdate(const TProductSettings& product, QPlainTextEdit* memo, QPushButton* installButton,
                    QProgressBar* busyBar);

// The updater's file name, looked for beside the executable only.
#ifdef Q_OS_WIN
inline constexpr const char* UpdaterFileName = "updater.exe";
#else
inline constexpr const char* UpdaterFileName = "updater";
#endif

// Starts the updater with "/checknow" without waiting; a missing updater or a failed start is
// reported with its message.
void StartUpdater();

} // namespace UpdateCheck
