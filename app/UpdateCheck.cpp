#include "app/UpdateCheck.h"

#include "core/AppPaths.h"
#include "core/ProductSettings.h"
#include "core/UnitGlobals.h"
#include "core/widgets/MessageBoxes.h"
#include "library/IntegerText.h"
#include "platform/base/HttpClient.h"
#include "platform/base/VersionInfo.h"
#include "platform/widgets/BusyWait.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

namespace UpdateCheck {

namespace {

constexpr qsizetype MaxBuildInfoLength = 100;

// Blanks and control characters at both ends go, as the server's text may end in a line break.
QString TrimBlanksAndControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

// Characters that break a memo line or reorder the text shown around them: control characters
// (line breaks among them), the line and paragraph separators and the bidirectional controls.
bool BreaksTheLine(QChar c) {
    const char16_t u = c.unicode();
    return c.category() == QChar::Other_Control || u == 0x2028 || u == 0x2029 || u == 0x061C || u == 0x200E ||
           u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// The server's text as one line of the memo, however it is made.
QString OneLine(QString text) {
    for (QChar& c : text)
        if (BreaksTheLine(c))
            c = u' ';
    return text;
}

TUpdateOutcome ErrorOutcome() {
    return {ErrorMessageList.value(erID37), false};
}

} // namespace

int JoinedBuildNumber(const TFileVersion& version) {
    return StrToIntStrict(
        QString("%1%2%3%4").arg(version.Major).arg(version.Minor).arg(version.Release).arg(version.Build));
}

int LocalBuildNumber(const QString& executablePath) {
    try {
        if (const std::optional<TFileVersion> version = ReadFileVersion(executablePath))
            return JoinedBuildNumber(*version);
    } catch (const TConversionError&) {
        // Too many digits for one number: compared as an executable without version.
    }
    return 0;
}

TBuildData ParseBuildData(const QString& text) {
    const qsizetype separator = text.indexOf(u';');
    TBuildData data;
    data.ServerBuildNumber =
        StrToIntStrict(TrimBlanksAndControls(separator < 0 ? QString() : text.left(separator)));
    if (separator >= 0)
        data.BuildInfoText = TrimBlanksAndControls(OneLine(text.mid(separator + 1, MaxBuildInfoLength)));
    return data;
}

TUpdateOutcome DecideUpdate(int localBuildNumber, const std::function<QString()>& fetchBuildData) {
    TBuildData data;
    try {
        data = ParseBuildData(fetchBuildData());
    } catch (const THttpError&) {
        return ErrorOutcome();
    } catch (const TConversionError&) {
        return ErrorOutcome();
    }
    if (data.ServerBuildNumber == 0)
        return ErrorOutcome();
    if (data.ServerBuildNumber > localBuildNumber)
        return {WarningMessageList.value(wID12) + data.BuildInfoText, true};
    if (data.ServerBuildNumber == localBuildNumber)
        return {WarningMessageList.value(wID11), false};
    return {};
}

QString BuildDataUrl(const TProductSettings& product) {
    QString url = "https://" + product.UpdateHost;
    if (!product.UpdatePort.isEmpty())
        url += ":" + product.UpdatePort;
    return url + "/files/applicationBuildData.txt";
}

void CheckForUpdate(const TProductSettings& product, QPlainTextEdit* memo, QPushButton* installButton,
                    QProgressBar* busyBar) {
    installButton->setEnabled(false);
    THttpClient client({product.UpdateCaFile, CheckConnectTimeLimitMs, CheckTimeLimitMs, product.CodePage});
    const int localBuildNumber = LocalBuildNumber(ExecutableFilePath());
    const TUpdateOutcome outcome = DecideUpdate(localBuildNumber, [&] {
        // The window goes on painting and shows that it is busy, but takes no input meanwhile.
        QString text;
        RunBusy([&] { text = client.Get(BuildDataUrl(product)); }, busyBar);
        return text;
    });
    if (outcome.MemoLine)
        memo->appendPlainText(*outcome.MemoLine);
    installButton->setEnabled(outcome.NewerBuild);
}

void StartUpdater() {
    // Only the updater that came with the program: one in the current folder could be anybody's.
    const QFileInfo updater(QDir(ExecutableDir()).filePath(UpdaterFileName));
    // The program stays open and does not wait for the updater.
    if (!updater.isFile() || !updater.isExecutable() ||
        !QProcess::startDetached(updater.absoluteFilePath(), {"/checknow"}))
        ShowErrorMessage(erID38);
}

} // namespace UpdateCheck
