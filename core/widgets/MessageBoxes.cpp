/*
 * Shows entries of the error and warning message lists through the shared dialogs. The form with
 * arguments first passes the entry and the arguments through MessageText.
 */
#include "core/widgets/MessageBoxes.h"

#include "platform/widgets/Dialogs.h"

void ShowErrorMessage(TErrorMessage id) {
    TDialogs::Instance().ShowMessage(ErrorMessageList.value(id));
}

void ShowErrorMessage(TErrorMessage id, const QStringList& arguments) {
    TDialogs::Instance().ShowMessage(MessageText(ErrorMessageList.value(id), arguments));
}

void ShowWarningMessage(TWarningMessage id) {
    TDialogs::Instance().ShowMessage(WarningMessageList.value(id));
}
