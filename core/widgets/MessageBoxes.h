#pragma once
// The plain boxes that show an entry of the error or warning message list.
#include "core/MessageLists.h"

void ShowErrorMessage(TErrorMessage id);
void ShowErrorMessage(TErrorMessage id, const QStringList& arguments);
void ShowWarningMessage(TWarningMessage id);
