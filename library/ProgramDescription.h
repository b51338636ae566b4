#pragma once
// The description of one program under the program tree: name, frequencies (or the notice of a
// protected program), number of frequencies and total duration.
#include <QString>
#include <QStringList>

class QPlainTextEdit;

// What the frequency line shows: the text without the default part in front ("[" seconds "] ") and
// without its last two characters (";" and "."). Overrides in parentheses stay.
QString DescriptionDisplayText(const QString& frequencyText);

// The six lines of the description, labels and unit words from the AuxText list; no lines for an
// empty frequency text. Throws TConversionError when the text's durations are not whole numbers.
QStringList ProgramDescriptionLines(const QString& name, const QString& frequencyText, bool isProtected,
                                    const QStringList& auxTextList);

namespace ProgramLibrary {

// Replaces the memo's lines by the description; erID6 with the memo left empty when the text cannot
// be read.
void ShowProgramDescription(QPlainTextEdit* memo, const QString& name, const QString& frequencyText,
                            bool isProtected);

} // namespace ProgramLibrary
