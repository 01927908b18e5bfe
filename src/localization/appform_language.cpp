// Opens the language chooser.
#include "shell/appform.h"
#include "localization/translateform.h"

// The chooser's callback passes the chosen file name to SetLanguageFile.
void TAppForm::Language1Click()
{
    TTranslateForm form([this](const QString &fileName) { SetLanguageFile(fileName); }, this);
    // Runs modally; a confirmed new language makes the dialog itself quit the application.
    form.exec();
}
