#pragma once
// The three message lists of the language file and the plain boxes that show their entries. Each
// entry is named by its key: entry i is the text of key number i + 1, so erID10 is entry 9.
#include <QStringList>

enum TAuxText : int {
    atID1 = 0,
    atID2,
    atID3,
    atID4,
    atID5,
    atID6,
    atID7,
};
enum TErrorMessage : int {
    erID1 = 0,
    erID2,
    erID3,
    erID4,
    erID5,
    erID6,
    erID7,
    erID8,
    erID9,
    erID10,
    erID11,
    erID12,
    erID13,
    erID14,
    erID15,
    erID16,
    erID17,
    erID18,
    erID19,
    erID20,
    erID21,
    erID22,
    erID23,
    erID24,
    erID25,
    erID26,
    erID27,
    erID28,
    erID29,
    erID30,
    erID31,
    erID32,
    erID33,
    erID34,
    erID35,
    erID36,
    erID37,
    erID38,
};
enum TWarningMessage : int {
    wID1 = 0,
    wID2,
    wID3,
    wID4,
    wID5,
    wID6,
    wID7,
    wID8,
    wID9,
    wID10,
    wID11,
    wID12,
    wID13,
    wID14,
    wID15,
    wID16,
    wID17,
    wID18,
};

// Every key of a family is read, missing or not, so each list always holds this many entries.
constexpr int AuxTextCount = atID7 + 1;
constexpr int ErrorMessageCount = erID38 + 1;
constexpr int WarningMessageCount = wID18 + 1;

extern QStringList AuxTextList;
extern QStringList ErrorMessageList;
extern QStringList WarningMessageList;

// A plain message box with the entry of the error or warning message list.
void ShowErrorMessage(TErrorMessage id);
void ShowWarningMessage(TWarningMessage id);
