// The main window's search: category buttons, start and stop, the result list and its sorting.
#include "shell/appform.h"

void TAppForm::connectSearch()
{
}
