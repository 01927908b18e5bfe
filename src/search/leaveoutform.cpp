#include "search/leaveoutform.h"
#include "localization/catalogue.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace {
constexpr int kMemoWidth = 360;
} // namespace

TFormLeaveOut::TFormLeaveOut(const QString &folders, QWidget *parent)
    : TListEditForm(QStringLiteral("FormLeaveOut"), kMemoWidth, parent)
{
    setWindowTitle(TranslateString(QStringLiteral("Folders to Leave Out")));
    Label1->setText(TranslateString(QStringLiteral("Folder names and absolute paths, separated by ;")));
    startWith(folders);
    fitAndCentre();
}

// The settings file keeps one key per line, so it would store a line break as a blank, which would
// join two entries into one name. An entry per line is what such a list means: each line break
// becomes a separator.
QString TFormLeaveOut::acceptedText() const
{
    QString list = Memo1->toPlainText();
    list.replace(QLatin1Char('\n'), QLatin1Char(';'));
    return list;
}
