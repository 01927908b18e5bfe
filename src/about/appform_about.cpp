// Opens the About box.
#include "shell/appform.h"

void TAppForm::About1Click()
{
}
