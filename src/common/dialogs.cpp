/*
 * Shows message boxes, non-modal notices, save dialogs and folder dialogs. Each first takes an
 * answer queued in advance; if there is one, it records the request in a list that takeAnswered
 * hands back and skips the real dialog. Otherwise it builds and runs the dialog. setNextShown
 * passes the next real dialog, once, to a callback before it opens. All of this state lives in
 * function-local statics, and clearAnswers resets it.
 */
#include "common/dialogs.h"
#include "common/logging.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <deque>

namespace dialogs {

namespace {

// Answers given in advance; dialogs are shown and answered on the user-interface thread only.
std::deque<QMessageBox::StandardButton> &pendingAnswers()
{
    static std::deque<QMessageBox::StandardButton> answers;
    return answers;
}

std::deque<QString> &pendingFileNames()
{
    // One queue serves both saveFileName and folderName, so names must be queued in the order
    // those dialogs are asked for.
    static std::deque<QString> names;
    return names;
}

QList<Request> &answered()
{
    static QList<Request> requests;
    return requests;
}

std::function<void(QDialog *)> &nextShown()
{
    static std::function<void(QDialog *)> shown;
    return shown;
}

// Hands a dialog about to be shown to the test that asked for it.
void announceShown(QDialog *dialog)
{
    // The callback is taken out before it runs, so it fires for one dialog only, even if that
    // callback itself shows another.
    if (std::function<void(QDialog *)> shown = std::exchange(nextShown(), {}))
        shown(dialog);
}

// A box built from the request: its icon, title, text and object name, its buttons in this order
// with the request's captions where given, the request's default button (else the first one).
void fillBox(QMessageBox &box, const Request &request, const QList<QMessageBox::StandardButton> &buttons)
{
    box.setIcon(request.icon);
    box.setWindowTitle(request.title);
    box.setTextFormat(request.textFormat);
    box.setText(request.text);
    box.setObjectName(request.name);
    // Caption k goes to the k-th button in the caller's order; buttons past the caption list keep
    // the stock text.
    for (qsizetype k = 0; k < buttons.size(); ++k) {
        QAbstractButton *button = box.addButton(buttons[k]);
        if (k < request.buttons.size())
            button->setText(request.buttons[k]);
        // Without a requested default, the first button added is the one Enter presses.
        const bool isDefault = request.defaultButton == QMessageBox::NoButton ? k == 0
                                                                              : buttons[k] == request.defaultButton;
        if (isDefault)
            box.setDefaultButton(qobject_cast<QPushButton *>(button));
    }
}

template <typename T> bool takeFront(std::deque<T> &queue, T &value)
{
    if (queue.empty())
        return false;
    // The value is moved out before popping, so answers are used oldest first and each only once.
    value = std::move(queue.front());
    queue.pop_front();
    return true;
}

} // namespace

void setNextAnswer(QMessageBox::StandardButton button)
{
    pendingAnswers().push_back(button);
}

void setNextFileName(const QString &fileName)
{
    pendingFileNames().push_back(fileName);
}

QList<Request> takeAnswered()
{
    // Returns the recorded requests and leaves the list empty, so each call sees only those since
    // the last.
    return std::exchange(answered(), {});
}

void setNextShown(std::function<void(QDialog *)> shown)
{
    // Replaces any callback set earlier and not yet used.
    nextShown() = std::move(shown);
}

void clearAnswers()
{
    nextShown() = {};
    pendingAnswers().clear();
    pendingFileNames().clear();
    answered().clear();
}

QMessageBox::StandardButton message(const Request &request, const QList<QMessageBox::StandardButton> &buttons,
                                    QWidget *parent)
{
    // A queued answer is returned without checking that it is one of the offered buttons.
    if (QMessageBox::StandardButton answer; takeFront(pendingAnswers(), answer)) {
        qCDebug(lcCommon) << "message box answered in advance:" << request.name;
        answered().append(request);
        return answer;
    }
    // Without a parent, the box centres on whichever window is active at the moment.
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    fillBox(box, request, buttons);
    announceShown(&box);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // A box closed without any button gives NoButton.
    return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
}

void okBox(QWidget *parent, const QString &name, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    Request request;
    request.name = name;
    request.icon = icon;
    request.title = title;
    request.text = text;
    // The result is ignored; the only button is OK.
    message(request, {QMessageBox::Ok}, parent);
}

void notice(const Request &request, std::function<void()> closed)
{
    // A queued answer is consumed here too, and `closed` runs at once, as if the user had closed
    // the notice.
    if (QMessageBox::StandardButton answer; takeFront(pendingAnswers(), answer)) {
        qCDebug(lcCommon) << "notice answered in advance:" << request.name;
        answered().append(request);
        if (closed)
            closed();
        return;
    }
    // The box has no parent and deletes itself once finished. Because closing it does not count
    // toward quitting the application, the notice can outlive its caller.
    auto *box = new QMessageBox;
    fillBox(*box, request, {QMessageBox::Ok});
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    if (closed)
        QObject::connect(box, &QObject::destroyed, [closed = std::move(closed)] { closed(); });
    announceShown(box);
    box->show();
}

QString saveFileName(QWidget *parent, const Request &request)
{
    if (QString answer; takeFront(pendingFileNames(), answer)) {
        qCDebug(lcCommon) << "save dialog answered in advance:" << request.name;
        answered().append(request);
        return answer;
    }
    QFileDialog dialog(parent);
    dialog.setObjectName(request.name);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilterOf(request.filter));
    // The default suffix is appended when the typed name has no extension.
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setSizeGripEnabled(true);
    // The dialog asks before replacing an existing file (its default).
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    announceShown(&dialog);
    // Cancelling, or accepting with no file, returns an empty string, which callers take as no
    // export.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString folderName(QWidget *parent, const Request &request)
{
    if (QString answer; takeFront(pendingFileNames(), answer)) {
        qCDebug(lcCommon) << "folder dialog answered in advance:" << request.name;
        answered().append(request);
        return answer;
    }
    // Folders only, and a typed folder must exist (the dialog itself refuses a missing one in
    // directory mode).
    QFileDialog dialog(parent, request.title, request.fileName);
    dialog.setObjectName(request.name);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A folder name queued in advance is not checked for existence.
    dialog.setLabelText(QFileDialog::Accept, request.acceptText);
    announceShown(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// Converts a "description|pattern" filter to a Qt name filter: "Text|*.txt" becomes "Text
// (*.txt)", "Text (*.txt)|*.txt" keeps its description unchanged, and text without a bar passes
// through as it is.
QString nameFilterOf(const QString &filter)
{
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    const QString description = filter.left(bar);
    const QString pattern = filter.mid(bar + 1);
    // The check ignores trailing spaces, so "Text (*.txt) |*.txt" also keeps its description and
    // is not given the pattern twice.
    if (description.trimmed().endsWith(QLatin1Char('(') + pattern + QLatin1Char(')')))
        return description;
    return description + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

} // namespace dialogs
