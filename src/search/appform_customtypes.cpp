// The CUSTOMIZED button's "Edit...": a new, non-blocking editor of the custom extension list.
#include "shell/appform.h"
#include "search/customfiletypesform.h"

void TAppForm::Edit1Click()
{
    auto *form = new TFormCustomFileTypes(this);
    form->show();
}
