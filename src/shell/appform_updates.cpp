// The main window's update check: the timer that starts it, the end of its run, and the
// "Update Notifications" item.
#include "shell/appform.h"
#include "common/connectguarded.h"
#include "common/errorbox.h"
#include "online/checker.h"
#include "online/importantnotice.h"
#include "online/newversion.h"
#include "online/updatecheck.h"
#include "online/updatestore.h"

#include <QAction>
#include <QTimer>

void TAppForm::connectUpdateCheck()
{
    connectGuarded(TimerChecker, &QTimer::timeout, this, &TAppForm::TimerCheckerTimer);
    // The handler decides the check mark itself; undo the action's own toggle first.
    connect(UpdateNotifications1, &QAction::triggered, this,
            [this] { UpdateNotifications1->setChecked(!UpdateNotifications1->isChecked()); });
    connectGuarded(UpdateNotifications1, &QAction::triggered, this, &TAppForm::UpdateNotifications1Click);
    // The check starts at the first tick, about a second after the window was created.
    TimerChecker->start();
}

// One run per window: it reports its end through finished(), and the window's end cancels it.
void TAppForm::TimerCheckerTimer()
{
    TimerChecker->stop();
    if (Checker)
        return;
    const QString title = m_catalogue.TranslateString(QStringLiteral("IMPORTANT"));
    Checker = new TChecker(
        online::programCheckHooks(m_appState.AppTitle, m_appState.AppVersion,
                                  UpdateStore::defaultPath(m_appState.AppCompanyName, m_appState.AppProductName)),
        [title](const QString &text, std::function<void()> closed) {
            showImportantNotice(title, text, std::move(closed));
        },
        this);
    connect(Checker, &TChecker::finished, this, [this](const online::UpdateCheckResult &result) {
        runGuarded([this, &result] { checkerFinished(result); });
    });
    Checker->start();
}

void TAppForm::checkerFinished(const online::UpdateCheckResult &result)
{
    m_updateStore = result.UpdateStoreObject;
    UpdateNotifications1->setEnabled(true);
    if (result.ShowUpdateValue == 0)
        UpdateNotifications1->setChecked(false);
    if (result.NewVersionFound)
        new TNewVer(this, m_appState, m_catalogue, result); // shows itself and closes itself
}

void TAppForm::UpdateNotifications1Click()
{
    const bool on = !UpdateNotifications1->isChecked();
    UpdateNotifications1->setChecked(on);
    // The store is the one the check opened; the item is enabled only after the check finished.
    if (m_updateStore)
        m_updateStore->writeShowUpdate(on ? 1 : 0);
}
