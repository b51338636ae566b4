#include "library/ProgramDescription.h"

#include "core/UnitGlobals.h"
#include "core/widgets/MessageBoxes.h"
#include "library/FrequencyText.h"

#include <QPlainTextEdit>
#include <QScrollBar>

namespace {

const QString LabelSeparator = QStringLiteral(":  ");

} // namespace

QString DescriptionDisplayText(const QString& frequencyText) {
    // 0-based: from two places after the first "]" (or from the second character without one) up to
    // the third character from the end.
    const qsizetype close = frequencyText.indexOf(']');
    const qsizetype start = close + 2;
    const qsizetype length = frequencyText.size() - 2 - start;
    return length > 0 ? frequencyText.mid(start, length) : QString();
}

QStringList ProgramDescriptionLines(const QString& name, const QString& frequencyText, bool isProtected,
                                    const QStringList& auxTextList) {
    if (frequencyText.isEmpty())
        return {};
    const TFrequencySummary summary = ParseFrequencyText(frequencyText);
    const QString frequencies =
        auxTextList.value(atID1) + (isProtected ? QStringLiteral(":  Protected by patent")
                                                : LabelSeparator + DescriptionDisplayText(frequencyText));
    return {name,
            QString(),
            frequencies,
            QString(),
            auxTextList.value(atID2) + LabelSeparator + QString::number(summary.Count),
            auxTextList.value(atID3) + LabelSeparator + FormatDuration(summary.TotalSeconds, auxTextList)};
}

namespace ProgramLibrary {

void ShowProgramDescription(QPlainTextEdit* memo, const QString& name, const QString& frequencyText,
                            bool isProtected) {
    try {
        memo->clear();
        const QStringList lines = ProgramDescriptionLines(name, frequencyText, isProtected, AuxTextList);
        if (lines.isEmpty())
            return;
        memo->setPlainText(lines.join('\n'));
        // Shown from the name on: a long list of frequencies would otherwise leave the view further
        // down, with neither the name nor the totals in sight.
        memo->moveCursor(QTextCursor::Start);
        memo->verticalScrollBar()->setValue(0);
    } catch (...) {
        ShowErrorMessage(erID6);
    }
}

} // namespace ProgramLibrary
