/*
 * Turns a set of standard buttons into modal results and shows them through dialogs::message with
 * the caller's captions. The two confirmations build on it with translated Yes and No captions and
 * differ only in which button Enter presses.
 */
#include "common/buttonsdialog.h"
#include "common/dialogs.h"
#include "common/uitext.h"

namespace {

// One stock button paired with the modal result it returns; kButtonOrder fixes both the order the
// buttons are shown in and the index each caption maps to.
struct ButtonKind {
    QMessageBox::StandardButton button;
    int result;
};

// The stock dialog creates its buttons in this fixed order.
const ButtonKind kButtonOrder[] = {
    {QMessageBox::Yes, mrYes},           {QMessageBox::No, mrNo},        {QMessageBox::Ok, mrOk},
    {QMessageBox::Cancel, mrCancel},     {QMessageBox::Abort, mrAbort},  {QMessageBox::Retry, mrRetry},
    {QMessageBox::Ignore, mrIgnore},     {QMessageBox::YesToAll, mrAll}, {QMessageBox::NoToAll, mrNoToAll},
    {QMessageBox::YesToAll, mrYesToAll}, {QMessageBox::Help, mrHelp},    {QMessageBox::Close, mrClose},
};

} // namespace

int ShowButtonsDialog(const QString &Msg, QMessageBox::Icon DlgType, QMessageBox::StandardButtons Buttons,
                      const QString &Caption, const QStringList &Captions, QMessageBox::StandardButton Default)
{
    QList<QMessageBox::StandardButton> shown;
    QList<int> results;
    for (const ButtonKind &kind : kButtonOrder) {
        // Buttons not asked for are skipped, and a button listed twice keeps its first entry, so
        // YesToAll answers mrAll, never mrYesToAll.
        if (!(Buttons & kind.button) || shown.contains(kind.button))
            continue;
        shown.append(kind.button);
        results.append(kind.result);
    }
    dialogs::Request request;
    request.name = QStringLiteral("ButtonsDialog");
    request.title = Caption;
    request.text = Msg;
    request.icon = DlgType;
    // Captions beyond the shown count are dropped; if fewer are given, the remaining buttons keep
    // their stock text.
    request.buttons = Captions.mid(0, shown.size());
    // A default that is not shown is ignored, so the first shown button becomes the default.
    if (shown.contains(Default))
        request.defaultButton = Default;
    // With Yes|No and captions {"Yes","No"}, pressing No gives index 1 and returns mrNo (7);
    // closing without a button gives NoButton, index -1, and so mrCancel.
    const qsizetype pressed = shown.indexOf(dialogs::message(request, shown));
    return pressed < 0 ? mrCancel : results[pressed];
}

namespace {

bool askYesNo(const QString &message, QMessageBox::StandardButton defaultButton)
{
    return ShowButtonsDialog(message, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                             uiText(QStringLiteral("Confirmation")),
                             {uiText(QStringLiteral("Yes")), uiText(QStringLiteral("No"))}, defaultButton)
           == mrYes;
}

} // namespace

bool confirmYesNo(const QString &message)
{
    return askYesNo(message, QMessageBox::Yes);
}

bool confirmRemoval(const QString &message)
{
    return askYesNo(message, QMessageBox::No);
}
