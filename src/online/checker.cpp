#include "online/checker.h"
#include "common/queuedcall.h"
#include "localization/catalogue.h"
#include "online/identity.h"
#include "online/onlineconfig.h"
#include "online/postform.h"

#include <QThread>

TChecker::TChecker(online::UpdateCheckHooks hooks, NoticeOpener openNotice, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_openNotice(std::move(openNotice))
{
    if (m_openNotice)
        m_hooks.showImportant = [this](const QString &text, const std::atomic<bool> &cancelled) {
            waitForNotice(text, cancelled);
        };
}

TChecker::~TChecker()
{
    cancel();
    if (m_worker) {
        m_worker->wait();
        m_workerDone.load(std::memory_order_acquire); // all the worker did comes before what follows
    }
    // A result the worker posted and this object never took is dropped with the object's events.
}

void TChecker::start()
{
    if (m_started)
        return;
    m_started = true;
    m_worker.reset(QThread::create([this] {
        online::UpdateCheckResult result = online::runUpdateCheck(m_hooks, m_cancelled);
        postCall(this, [this, result = std::move(result)] { runFinished(result); });
        m_workerDone.store(true, std::memory_order_release);
    }));
    m_worker->setObjectName(QStringLiteral("UpdateCheck"));
    m_worker->start();
}

void TChecker::cancel()
{
    m_cancelled.store(true, std::memory_order_release);
    m_noticeDone->release();
}

// On the worker: the box lives on the object's thread and does not block it; the worker waits until
// the user closes it or the run is cancelled. A box still open then stays open for the user.
void TChecker::waitForNotice(const QString &text, const std::atomic<bool> &cancelled)
{
    if (cancelled.load(std::memory_order_acquire))
        return;
    postCall(this, [this, text, done = m_noticeDone] { m_openNotice(text, [done] { done->release(); }); });
    m_noticeDone->acquire();
}

void TChecker::runFinished(const online::UpdateCheckResult &result)
{
    m_worker->wait(); // the worker has nothing left to do but return
    m_workerDone.load(std::memory_order_acquire);
    m_result = result;
    m_finished = true;
    emit finished(m_result);
}

namespace online {

UpdateCheckHooks programCheckHooks(const QString &appTitle, const QString &appVersion, const QString &storePath)
{
    UpdateCheckHooks hooks;
    hooks.appTitle = appTitle;
    hooks.appVersion = appVersion;
    hooks.machineGuid = [] { return GetMachineGuid(); };
    hooks.osVersion = [] { return GetOSVersionString(); };
    hooks.localeCode = [] { return GetLocaleCode(); };
    hooks.send = [](const QStringList &fields, int limitMs, const std::atomic<bool> &cancelled) {
        const TwoStepAnswer sent = TwoStepSend(checkAddress(), fields, limitMs, caFile(), &cancelled);
        return SendOutcome{sent.answer, sent.second_attempt};
    };
    hooks.today = [] { return shortDateText(QDate::currentDate()); };
    hooks.storePath = storePath;
    return hooks;
}

} // namespace online
