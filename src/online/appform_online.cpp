// The main window's update check and feedback window.
#include "shell/appform.h"

void TAppForm::connectUpdateCheck()
{
}

void TAppForm::SendFeedback1Click()
{
}
