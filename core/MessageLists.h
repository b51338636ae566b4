#pragma once
// The three message lists of the language file. Each entry is named by its key: entry i is the text
// of key number i + 1, so erID10 is entry 9. The boxes that show them are in core/widgets/MessageBoxes.h.
#include <QStringList>

enum TAuxText : int {
    atID1 = 0, // label of a description's frequencies
    atID2,     // label of a description's frequency count
    atID3,     // label of a description's duration
    atID4,     // unit word for hours
    atID5,     // unit word for minutes
    atID6,     // unit word for seconds
    atID7,     // section list entry of the user programs
};
enum TErrorMessage : int {
    erID1 = 0, // the program database does not open
    erID2,     // the user database does not open
    erID3,     // the section list cannot be read
    erID4,     // the program tree of a section cannot be filled
    erID5,     // the user programs cannot be filled
    erID6,     // a program description cannot be shown
    erID7,     // the current complex cannot be filled
    erID8,     // the user complexes cannot be filled
    erID9,     // the device complexes cannot be filled
    erID10,    // a user program cannot be saved
    erID11,    // firmware update: no image file
    erID12,    // firmware update: port in use or missing
    erID13,    // firmware update: all retries used
    erID14,    // firmware update: no reply
    erID15,    // database update: all retries used
    erID16,    // database update: no reply
    erID17,    // not shown
    erID18,    // a device complex cannot move up
    erID19,    // a device complex cannot move down
    erID20,    // the device image cannot be compiled
    erID21,    // the device image cannot be written
    erID22,    // device complexes cannot be removed
    erID23,    // a program cannot join the current complex
    erID24,    // a user program cannot be opened for editing
    erID25,    // a user program cannot be deleted
    erID26,    // the current complex cannot be emptied
    erID27,    // the current complex cannot be saved
    erID28,    // a program of the complex cannot move up
    erID29,    // a program of the complex cannot move down
    erID30,    // a program cannot leave the complex
    erID31,    // a user complex cannot be deleted
    erID32,    // a complex file cannot be exported
    erID33,    // a complex file cannot be created
    erID34,    // a complex file is damaged
    erID35,    // a complex file cannot be imported
    erID36,    // a user complex cannot be loaded back
    erID37,    // the update check failed (a line of the settings memo)
    erID38,    // the updater is missing or does not start
    // Complex export, each naming the complex (%1) and the cause:
    erID39, // a program (%2) holds a character (%3) the code page lacks
    erID40, // a program (%2) holds a control character (%3)
    erID41, // a program's name (%2) is longer than its column
    erID42, // a program's (%2) frequency text is longer than its column
    erID43, // a frequency of a program (%2) lasts less than no time
    erID44, // the file's name (%2) holds a character (%3) no complex name may hold
    erID45, // the file has no name
    erID46, // the content is larger than a complex file holds
    erID47, // a program (%2) reads back otherwise, for a cause not named above
    // Complex import:
    erID48, // the file cannot be read
    erID49, // the file is larger than a complex file can be
    erID50, // program number %1 of the file cannot be read
    erID51, // program number %1 of the file is longer than the table's columns
    erID52, // a frequency of program number %1 lasts less than no time
    erID53, // every complex table number is taken
    erID54, // a dropped file (%1) that was not imported; the cause follows on the next line
    erID55, // an upload: the device at the port is not the one found; search again
};
enum TWarningMessage : int {
    wID1 = 0, // firmware updated
    wID2,     // not shown
    wID3,     // database updated
    wID4,     // not shown
    wID5,     // not shown
    wID6,     // not shown
    wID7,     // complexes written to the device
    wID8,     // a complex name is empty
    wID9,     // question: load a user complex back
    wID10,    // question: quit after saving the settings
    wID11,    // update check: no newer build (a memo line)
    wID12,    // update check: a newer build (a memo line)
    wID13,    // question: replace a user program of that name
    wID14,    // a complex without programs
    wID15,    // question: overwrite the complex of that name
    wID16,    // a complex would be too long
    wID17,    // the device memory would be full
    wID18,    // a complex name has a forbidden character
    wID19,    // question: replace the file (%1) that an export would write
};

// Every key of a family is read, missing or not, so each list always holds this many entries.
constexpr int AuxTextCount = atID7 + 1;
constexpr int ErrorMessageCount = erID55 + 1;
constexpr int WarningMessageCount = wID19 + 1;

extern QStringList AuxTextList;
extern QStringList ErrorMessageList;
extern QStringList WarningMessageList;

// The text with %1 to %9 replaced by the arguments in one pass, so an argument that holds "%1"
// stays as it is; a placeholder without an argument stays too.
QString MessageText(const QString& text, const QStringList& arguments);
// A character as a message names it: itself, a control character by its code (U+0009).
QString CharacterForMessage(const QString& character);
