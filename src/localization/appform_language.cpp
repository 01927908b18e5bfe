// Opens the language chooser.
#include "shell/appform.h"

void TAppForm::Language1Click()
{
}
