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
    static std::deque<QString> names;
    return names;
}

QList<Request> &answered()
{
    static QList<Request> requests;
    return requests;
}

template <typename T> bool takeFront(std::deque<T> &queue, T &value)
{
    if (queue.empty())
        return false;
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
    return std::exchange(answered(), {});
}

void clearAnswers()
{
    pendingAnswers().clear();
    pendingFileNames().clear();
    answered().clear();
}

QMessageBox::StandardButton message(const Request &request, const QList<QMessageBox::StandardButton> &buttons,
                                    QWidget *parent)
{
    if (QMessageBox::StandardButton answer; takeFront(pendingAnswers(), answer)) {
        qCDebug(lcCommon) << "message box answered in advance:" << request.name;
        answered().append(request);
        return answer;
    }
    QMessageBox box(request.icon, request.title, request.text, QMessageBox::NoButton,
                    parent ? parent : QApplication::activeWindow());
    box.setObjectName(request.name);
    for (qsizetype k = 0; k < buttons.size(); ++k) {
        QAbstractButton *button = box.addButton(buttons[k]);
        if (k < request.buttons.size())
            button->setText(request.buttons[k]);
        const bool isDefault = request.defaultButton == QMessageBox::NoButton ? k == 0
                                                                              : buttons[k] == request.defaultButton;
        if (isDefault)
            box.setDefaultButton(qobject_cast<QPushButton *>(button));
    }
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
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
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setSizeGripEnabled(true);
    // The dialog asks before replacing an existing file (its default).
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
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
    dialog.setLabelText(QFileDialog::Accept, request.acceptText);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString nameFilterOf(const QString &filter)
{
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    const QString description = filter.left(bar);
    const QString pattern = filter.mid(bar + 1);
    if (description.trimmed().endsWith(QLatin1Char('(') + pattern + QLatin1Char(')')))
        return description;
    return description + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

} // namespace dialogs
