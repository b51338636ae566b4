#include "app/UpdateCheck.h"

#include "core/AppPaths.h"
#include "core/ProductSettings.h"
#include "core/UnitGlobals.h"
#include "library/IntegerText.h"
#include "platform/HttpClient.h"
#include "platform/VersionInfo.h"

#include <QCoreApplication>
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
        data.BuildInfoText = TrimBlanksAndControls(text.mid(separator + 1, MaxBuildInfoLength));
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

void CheckForUpdate(QPlainTextEdit* memo, QPushButton* installButton) {
    installButton->setEnabled(false);
    const TProductSettings product = TProductSettings::Load();
    THttpClient client({product.UpdateCaFile});
    const int localBuildNumber = LocalBuildNumber(ExecutableFilePath());
    // The window repaints once; it then blocks until the request ends.
    QCoreApplication::processEvents();
    const TUpdateOutcome outcome =
        DecideUpdate(localBuildNumber, [&] { return client.Get(BuildDataUrl(product)); });
    if (outcome.MemoLine)
        memo->appendPlainText(*outcome.MemoLine);
    installButton->setEnabled(outcome.NewerBuild);
}

void StartUpdater() {
    for (const QString& folder : {ExecutableDir(), QDir::currentPath()}) {
        const QFileInfo updater(QDir(folder).filePath(UpdaterFileName));
        if (updater.isFile() && updater.isExecutable()) {
            // The program stays open; whether the updater really started is not looked at.
            QProcess::startDetached(updater.absoluteFilePath(), {"/checknow"});
            return;
        }
    }
}

} // namespace UpdateCheck
