// The main window's file actions on the result list.
#include "shell/appform.h"

void TAppForm::connectActions()
{
}
