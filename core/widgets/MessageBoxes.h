#pragma once
// The plain boxes that show an entry of the error or warning message list.
#include "core/MessageLists.h"

void ShowErrorMessage(TErrorMessage id);
void ShowWarningMessage(TWarningMessage id);
