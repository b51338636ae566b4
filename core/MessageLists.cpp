#include "core/MessageLists.h"

#include "platform/widgets/Dialogs.h"

QStringList AuxTextList;
QStringList ErrorMessageList;
QStringList WarningMessageList;

void ShowErrorMessage(TErrorMessage id) {
    TDialogs::Instance().ShowMessage(ErrorMessageList.value(id));
}

void ShowWarningMessage(TWarningMessage id) {
    TDialogs::Instance().ShowMessage(WarningMessageList.value(id));
}
