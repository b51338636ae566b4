#pragma once
// The save dialog of the exports; kept apart from the exchange file's format, which needs no window.
#include <QString>

// The file that an export writes: the name chosen in the save dialog with the extension added unless
// it ends in it already. When that file exists the user is asked whether to replace it, by its own
// name. Empty when the dialog is cancelled or the user keeps the file.
QString ChooseExportFile(const QString& filter, const QString& suggestedName, const QString& extension);
