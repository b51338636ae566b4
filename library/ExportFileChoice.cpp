/*
 * Asks for the export's target through the shared dialogs, adds the extension unless it is there
 * already in any letter case, and confirms before an existing file is replaced; an empty path
 * means the user cancelled.
 */
#include "library/ExportFileChoice.h"

#include "core/MessageLists.h"
#include "platform/widgets/Dialogs.h"

#include <QFileInfo>

QString ChooseExportFile(const QString& filter, const QString& suggestedName, const QString& extension) {
    TDialogs& dialogs = TDialogs::Instance();
    QString path = dialogs.SaveFileName(QString(), filter, suggestedName);
    if (path.isEmpty())
        return path;
    if (!path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;
    const QFileInfo file(path);
    if (file.exists() && !dialogs.Confirm(MessageText(WarningMessageList.value(wID19), {file.fileName()})))
        return QString();
    return path;
}
