#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>

// Modal message box whose buttons carry the given captions, in the buttons' fixed order (Yes, No,
// OK, Cancel, ...). Returns the modal result: 6 for Yes, 7 for No, and so on; every other way of
// closing counts as a refusal.
enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrHelp = 9,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14
};

// Default: the button Enter presses; NoButton: the first one shown.
int ShowButtonsDialog(const QString &Msg, QMessageBox::Icon DlgType, QMessageBox::StandardButtons Buttons,
                      const QString &Caption, const QStringList &Captions,
                      QMessageBox::StandardButton Default = QMessageBox::NoButton);

// The confirmation every caller asks: Yes/No with translated captions; true only for Yes.
bool confirmYesNo(const QString &message);
// The same question before something that cannot be taken back (removing files, erasing the
// settings): No is the default, so Enter alone never removes anything.
bool confirmRemoval(const QString &message);
