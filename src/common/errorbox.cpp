#include "common/errorbox.h"
#include "common/appglobals.h"

#include <QApplication>
#include <QMessageBox>

void ShowErrorBox(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, message, QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

void ShowMessageBox(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
}

QString exceptionMessage(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

void runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        ShowErrorBox(exceptionMessage(error));
    }
}
