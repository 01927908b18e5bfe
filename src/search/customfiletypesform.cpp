/*
 * Opens the list editor on the current custom extension list, with a translated title and label,
 * then fits and centres the window.
 */
#include "search/customfiletypesform.h"
#include "localization/catalogue.h"

#include <QLabel>

namespace {
constexpr int kMemoWidth = 300;
} // namespace

TFormCustomFileTypes::TFormCustomFileTypes(const QString &customFileTypes, QWidget *parent)
    : TListEditForm(QStringLiteral("FormCustomFileTypes"), kMemoWidth, parent)
    , m_customFileTypes(customFileTypes)
{
    // Fills the memo and label before fitAndCentre runs.
    FormCreate();
    fitAndCentre();
}

void TFormCustomFileTypes::FormCreate()
{
    startWith(m_customFileTypes);
    setWindowTitle(TranslateString(QStringLiteral("Edit")));
    Label1->setText(TranslateString(QStringLiteral("Custom File Types:")));
}
