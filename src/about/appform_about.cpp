// Opens the About box.
#include "shell/appform.h"
#include "about/aboutbox.h"

void TAppForm::About1Click()
{
    TAboutBox box(this);
    box.exec();
}
