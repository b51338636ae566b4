#include "core/MessageLists.h"

QStringList AuxTextList;
QStringList ErrorMessageList;
QStringList WarningMessageList;
