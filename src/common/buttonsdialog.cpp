#include "common/buttonsdialog.h"
#include "localization/catalogue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

namespace {

struct ButtonKind {
    QMessageBox::StandardButton button;
    int result;
};

// The stock dialog creates its buttons in this fixed order.
const ButtonKind kButtonOrder[] = {
    {QMessageBox::Yes, mrYes},       {QMessageBox::No, mrNo},         {QMessageBox::Ok, mrOk},
    {QMessageBox::Cancel, mrCancel}, {QMessageBox::Abort, mrAbort},   {QMessageBox::Retry, mrRetry},
    {QMessageBox::Ignore, mrIgnore}, {QMessageBox::YesToAll, mrAll},  {QMessageBox::NoToAll, mrNoToAll},
    {QMessageBox::YesToAll, mrYesToAll}, {QMessageBox::Help, mrHelp}, {QMessageBox::Close, mrClose},
};

} // namespace

int ShowButtonsDialog(const QString &Msg, QMessageBox::Icon DlgType, QMessageBox::StandardButtons Buttons,
                      const QString &Caption, const QStringList &Captions)
{
    QMessageBox box(DlgType, Caption, Msg, QMessageBox::NoButton, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ButtonsDialog"));
    QList<std::pair<QAbstractButton *, int>> buttons;
    qsizetype k = 0;
    for (const ButtonKind &kind : kButtonOrder) {
        if (!(Buttons & kind.button))
            continue;
        if (std::any_of(buttons.begin(), buttons.end(),
                        [&](const auto &b) { return box.standardButton(b.first) == kind.button; }))
            continue;
        QAbstractButton *button = box.addButton(kind.button);
        if (k < Captions.size())
            button->setText(Captions[k]);
        ++k;
        buttons.append({button, kind.result});
    }
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first().first));
    box.exec();
    for (const auto &[button, result] : buttons)
        if (box.clickedButton() == button)
            return result;
    return mrCancel;
}

bool confirmYesNo(const QString &message)
{
    return ShowButtonsDialog(message, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                             TranslateString(QStringLiteral("Confirmation")),
                             {TranslateString(QStringLiteral("Yes")), TranslateString(QStringLiteral("No"))})
        == mrYes;
}
