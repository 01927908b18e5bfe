#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

// Every message, confirmation, save-file and folder dialog of the program goes through here. A test
// answers the next dialog in advance (setNextAnswer, setNextFileName); the dialog is then recorded
// instead of shown, so no test has to look for modal windows while a handler waits. A test about a
// dialog itself is handed the real one as it opens (setNextShown).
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
    // Message: how the text is shown; text from outside the program is shown as plain text.
    Qt::TextFormat textFormat = Qt::AutoText;
};

// ---- the tests' side ----

// The pressed button of the next message dialog: a QMessageBox::StandardButton.
void setNextAnswer(QMessageBox::StandardButton button);
// The file or folder the next save-file or folder dialog returns; empty: the dialog was cancelled.
void setNextFileName(const QString &fileName);
// The dialogs answered in advance since the last call, oldest first.
QList<Request> takeAnswered();
// The next dialog that is really shown is handed to `shown` as it opens, before it waits for the
// user; `shown` typically queues the clicks that answer it.
void setNextShown(std::function<void(QDialog *)> shown);
// Forgets answers nobody asked for, a pending setNextShown and the record.
void clearAnswers();

// ---- the program's side ----

// A message box with the given buttons, created in this order, the request's default button (else
// the first one) the default; the
// request's button captions replace theirs in the same order where given. Returns the button
// pressed, QMessageBox::NoButton when the box was closed otherwise. Without a parent the box belongs
// to the active window.
QMessageBox::StandardButton message(const Request &request, const QList<QMessageBox::StandardButton> &buttons,
                                    QWidget *parent = nullptr);
// A message box with one OK button, named `name`: the common case of message().
void okBox(QWidget *parent, const QString &name, QMessageBox::Icon icon, const QString &title, const QString &text);
// A message box with one OK button that does not wait: the program goes on while it is shown, and the
// box alone never keeps the program running. `closed` runs once it is closed (at once when answered
// in advance).
void notice(const Request &request, std::function<void()> closed = {});
// A save-file dialog; the chosen file, or an empty string when cancelled. It asks before replacing
// an existing file.
QString saveFileName(QWidget *parent, const Request &request);
// A folder dialog showing folders only; the chosen folder, or an empty string when cancelled.
QString folderName(QWidget *parent, const Request &request);

// The filter of a save dialog, "description|pattern", as Qt's name filter "description".
QString nameFilterOf(const QString &filter);

} // namespace dialogs
