#pragma once
// Answers the message boxes a test provokes: every box that appears is recorded (object name, title,
// text, icon) and closed with its first button, so that a modal box never stalls the test.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

struct SeenBox {
    QString name;
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

class MessageBoxWatch : public QObject {
public:
    // closeBoxes false: boxes are recorded but left open (the test closes them).
    explicit MessageBoxWatch(bool closeBoxes = true)
        : m_close(closeBoxes)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    QList<SeenBox> seen;

    static QMessageBox *openBox(const QString &name)
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible() && box->objectName() == name)
                return box;
        return nullptr;
    }

private:
    void poll()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible() || box->property("seenByWatch").toBool())
                continue;
            box->setProperty("seenByWatch", true);
            seen.append({box->objectName(), box->windowTitle(), box->text(), box->icon()});
            if (m_close && !box->buttons().isEmpty())
                box->buttons().first()->click();
        }
    }
    QTimer m_timer;
    bool m_close;
};
