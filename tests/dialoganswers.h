#pragma once
// Answers the dialogs a test lets the program really show. The dialog seam hands each one over as it
// opens, so nothing looks for windows: it is recorded, then given to the next of the test's handlers
// once its own event loop runs. A dialog with no handler left is closed (a message box by its first
// button), unless the test leaves it open to close it itself.
#include "common/dialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <functional>

struct SeenDialog {
    QString name;
    QString title;
    QString text; // a message box's text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class DialogAnswers {
public:
    using Handler = std::function<void(QDialog *)>;
    enum Unanswered { CloseUnanswered, LeaveUnansweredOpen };

    // The dialogs in turn, one handler each.
    explicit DialogAnswers(QList<Handler> handlers = {}, Unanswered unanswered = CloseUnanswered)
        : m_handlers(std::move(handlers))
        , m_unanswered(unanswered)
    {
        arm();
    }
    // Every dialog by the same handler.
    explicit DialogAnswers(Handler every)
        : m_every(std::move(every))
    {
        arm();
    }
    ~DialogAnswers() { dialogs::setNextShown({}); }
    DialogAnswers(DialogAnswers &) = delete;
    DialogAnswers &operator=(DialogAnswers &) = delete;

    QList<SeenDialog> seen;
    QPointer<QDialog> last; // the dialog shown last

    QStringList names() const
    {
        QStringList list;
        for (const SeenDialog &dialog : seen)
            list.append(dialog.name);
        return list;
    }

    // A message box is closed by its first button, any other dialog rejected.
    static void close(QDialog *dialog)
    {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (box && !box->buttons().isEmpty())
            box->buttons().first()->click();
        else
            dialog->reject();
    }

private:
    void arm()
    {
        dialogs::setNextShown([this](QDialog *dialog) { shown(dialog); });
    }

    void shown(QDialog *dialog)
    {
        arm(); // the next one too
        SeenDialog record{dialog->objectName(), dialog->windowTitle(), {}, QMessageBox::NoIcon};
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            record.text = box->text();
            record.icon = box->icon();
        }
        seen.append(record);
        last = dialog;
        const Handler handler = m_every ? m_every : m_handlers.isEmpty() ? Handler() : m_handlers.takeFirst();
        if (!handler && m_unanswered == LeaveUnansweredOpen)
            return;
        QPointer<QDialog> guarded(dialog);
        QMetaObject::invokeMethod(
            dialog,
            [guarded, handler] {
                if (handler && !QTest::currentTestFailed())
                    handler(guarded);
                // A handler that failed leaves its dialog open: closed rather than hang the test.
                if (guarded && guarded->isVisible() && (!handler || QTest::currentTestFailed()))
                    close(guarded);
            },
            Qt::QueuedConnection);
    }

    QList<Handler> m_handlers;
    Handler m_every;
    Unanswered m_unanswered = CloseUnanswered;
};
