// The main window's update check: the timer that starts it and waits for its end, and the
// "Update Notifications" item.
#include "shell/appform.h"
#include "common/connectguarded.h"
#include "online/checker.h"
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

void TAppForm::TimerCheckerTimer()
{
    if (CheckerStarted == 0) {
        CheckerStarted = 1;
        TChecker::start();
        return;
    }
    if (!CheckerFinished.load(std::memory_order_acquire))
        return;
    TimerChecker->stop();
    UpdateNotifications1->setEnabled(true);
    if (ShowUpdateValue == 0)
        UpdateNotifications1->setChecked(false);
    if (NewVersionFound.load(std::memory_order_relaxed))
        new TNewVer(this); // shows itself and closes itself
}

void TAppForm::UpdateNotifications1Click()
{
    const bool on = !UpdateNotifications1->isChecked();
    UpdateNotifications1->setChecked(on);
    // The store is the one the check opened; the item is enabled only after the check finished.
    if (UpdateStoreObject)
        UpdateStoreObject->writeShowUpdate(on ? 1 : 0);
}
