#pragma once
#include "online/updatecheck.h"

#include <QObject>
#include <QSemaphore>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// The update check of one program run: runs online::runUpdateCheck on a worker thread of its own and
// reports the run's end, with its result, on the thread the object lives on (the user-interface
// thread) through finished(). Destroying the object cancels a run that still waits (for the service,
// or for the user to close the service's notice text) and waits for the worker, so that nothing of
// the run outlives it.
class TChecker : public QObject {
    Q_OBJECT
public:
    // Opens the service's notice text on the object's thread and returns at once; `closed` is to be
    // called when the user has closed it (on any thread, also after the run has ended).
    using NoticeOpener = std::function<void(const QString &text, std::function<void()> closed)>;

    // With `openNotice`, the run's notice text is opened through it and the worker waits until it is
    // closed or the run is cancelled; without, hooks.showImportant is called on the worker as given.
    explicit TChecker(online::UpdateCheckHooks hooks, NoticeOpener openNotice = {}, QObject *parent = nullptr);
    ~TChecker() override;

    // Starts the run; an object runs once.
    void start();
    // Cuts the run's waits short: its request ends within a few tens of milliseconds and an open
    // notice text is no longer waited for. The run still ends with finished(), marked cancelled.
    void cancel();

    bool CheckerStarted() const { return m_started; }
    // True once finished() has been emitted.
    bool CheckerFinished() const { return m_finished; }
    // The run's result; filled when finished() is emitted.
    const online::UpdateCheckResult &result() const { return m_result; }

signals:
    void finished(const online::UpdateCheckResult &result);

private:
    void waitForNotice(const QString &text, const std::atomic<bool> &cancelled);
    void runFinished(const online::UpdateCheckResult &result);

    online::UpdateCheckHooks m_hooks;
    NoticeOpener m_openNotice;
    std::atomic<bool> m_cancelled{false};
    // Set by the worker as its last step: read after its end, it orders all the worker did before
    // what the object's thread does next (a build with ThreadSanitizer cannot see QThread::wait).
    std::atomic<bool> m_workerDone{false};
    // Released when the notice is closed and when the run is cancelled; outlives the object for a
    // notice closed later.
    const std::shared_ptr<QSemaphore> m_noticeDone = std::make_shared<QSemaphore>(0);
    std::unique_ptr<QThread> m_worker;
    bool m_started = false;
    bool m_finished = false;
    online::UpdateCheckResult m_result;
};

namespace online {

// The hooks of the program's own check: this machine, the maker's service at checkAddress() (both
// attempts cut short by the run's cancellation) and the store at storePath. The notice text is
// left to the checker's NoticeOpener.
UpdateCheckHooks programCheckHooks(const QString &appTitle, const QString &appVersion, const QString &storePath);

} // namespace online
