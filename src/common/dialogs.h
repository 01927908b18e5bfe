#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// Every message, confirmation, save-file and folder dialog of the program goes through here. A test
// answers the next dialog in advance (setNextAnswer, setNextFileName); the dialog is then recorded
// instead of shown, so no test has to look for modal windows while a handler waits.
namespace dialogs {

enum class Kind { Message, SaveFile, Folder };

// What the program asked for. Message: title, text, icon, button captions; SaveFile: filter
// ("description|pattern"), suggested name; Folder: title, start folder, accept caption.
struct Request {
    Kind kind = Kind::Message;
    QString name; // the dialog's object name
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    // The button Enter presses; NoButton: the first one.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString filter;
    QString defaultSuffix;
    QString fileName; // suggested file name or start folder
    QString acceptText;
};

// ---- the tests' side ----

// The pressed button of the next message dialog: a QMessageBox::StandardButton.
void setNextAnswer(QMessageBox::StandardButton button);
// The file or folder the next save-file or folder dialog returns; empty: the dialog was cancelled.
void setNextFileName(const QString &fileName);
// The dialogs answered in advance since the last call, oldest first.
QList<Request> takeAnswered();
// Forgets answers nobody asked for and the record.
void clearAnswers();

// ---- the program's side ----

// A message box with the given buttons, created in this order, the request's default button (else
// the first one) the default; the
// request's button captions replace theirs in the same order where given. Returns the button
// pressed, QMessageBox::NoButton when the box was closed otherwise. Without a parent the box belongs
// to the active window.
QMessageBox::StandardButton message(const Request &request, const QList<QMessageBox::StandardButton> &buttons,
                                    QWidget *parent = nullptr);
// A save-file dialog; the chosen file, or an empty string when cancelled. It asks before replacing
// an existing file.
QString saveFileName(QWidget *parent, const Request &request);
// A folder dialog showing folders only; the chosen folder, or an empty string when cancelled.
QString folderName(QWidget *parent, const Request &request);

// The filter of a save dialog, "description|pattern", as Qt's name filter "description".
QString nameFilterOf(const QString &filter);

} // namespace dialogs
