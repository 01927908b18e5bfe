// The main window's folder choice: Browse, "Change Directory..." and dropped files and folders.
#include "shell/appform.h"

void TAppForm::connectFolderChoice()
{
}
