// The main window's update check and feedback window.
#include "shell/appform.h"
#include "online/checker.h"
#include "online/feedbackform.h"
#include "online/newversion.h"
#include "online/updatecheck.h"
#include "online/updatestore.h"
#include "common/errorbox.h"

#include <QAction>
#include <QTimer>

void TAppForm::connectUpdateCheck()
{
    connect(TimerChecker, &QTimer::timeout, this, [this] { runGuarded([this] { TimerCheckerTimer(); }); });
    connect(UpdateNotifications1, &QAction::triggered, this, [this] {
        // The handler decides the check mark itself; undo the action's own toggle first.
        UpdateNotifications1->setChecked(!UpdateNotifications1->isChecked());
        runGuarded([this] { UpdateNotifications1Click(); });
    });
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

void TAppForm::SendFeedback1Click()
{
    TFeedbackForm form(this);
    form.exec();
}
