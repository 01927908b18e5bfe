// The main window's Help and File menu items and the windows they open: online help, language
// chooser, feedback, About and Exit.
#include "shell/appform.h"
#include "about/aboutbox.h"
#include "common/appstate.h"
#include "common/asciicase.h"
#include "common/connectguarded.h"
#include "common/logging.h"
#include "common/website.h"
#include "localization/translateform.h"
#include "online/feedbackform.h"
#include "platform/shellopen.h"

#include <QAction>
#include <QApplication>
#include <QUrl>

void TAppForm::connectMenus()
{
    connectGuarded(Exit1, &QAction::triggered, this, &TAppForm::Exit1Click);
    connectGuarded(LeaveOut1, &QAction::triggered, this, &TAppForm::LeaveOut1Click);
    connectGuarded(ResettoDefaults1, &QAction::triggered, this, &TAppForm::ResettoDefaults1Click);
    connectGuarded(Help2, &QAction::triggered, this, &TAppForm::Help2Click);
    connectGuarded(Language1, &QAction::triggered, this, &TAppForm::Language1Click);
    connectGuarded(SendFeedback1, &QAction::triggered, this, &TAppForm::SendFeedback1Click);
    connectGuarded(About1, &QAction::triggered, this, &TAppForm::About1Click);
}

QString TAppForm::onlineHelpUrl(const QString &productName)
{
    QString path = asciiLower(productName);
    path.replace(QLatin1Char(' '), QLatin1Char('-'));
    return website::url(QStringLiteral("http"), QStringLiteral("/help/%1/").arg(path));
}

void TAppForm::Help2Click()
{
    // Handing the address to the desktop may fail; that is ignored without a message.
    if (!platform::openUrl(QUrl(onlineHelpUrl(m_appState.AppProductName))))
        qCDebug(lcShell) << "the desktop did not open the online help";
}

void TAppForm::Exit1Click()
{
    // Every setting was written when it changed; nothing to save on the way out.
    QApplication::quit();
}

void TAppForm::About1Click()
{
    TAboutBox box(m_appState, m_catalogue, this);
    box.exec();
}

void TAppForm::Language1Click()
{
    TTranslateForm form(
        m_catalogue, [this](const QString &fileName) { SetLanguageFile(fileName); }, this);
    form.exec();
}

void TAppForm::SendFeedback1Click()
{
    TFeedbackForm form(m_appState, m_catalogue, this);
    form.exec();
}
