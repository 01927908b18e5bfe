#include "online/checker.h"
#include "common/dialogs.h"
#include "localization/catalogue.h"
#include "online/identity.h"
#include "online/onlineconfig.h"
#include "online/postform.h"
#include "online/updatecheck.h"
#include "online/updatestore.h"

#include <QApplication>
#include <QSemaphore>
#include <atomic>
#include <memory>

namespace {

std::atomic<int> RunningCheckers{0};

online::UpdateCheckHooks checkerHooks()
{
    online::UpdateCheckHooks hooks;
    hooks.machineGuid = [] { return GetMachineGuid(); };
    hooks.osVersion = [] { return GetOSVersionString(); };
    hooks.localeCode = [] { return GetLocaleCode(); };
    hooks.send = [](const QStringList &fields, int limitMs) {
        const TwoStepAnswer sent = TwoStepSend(online::checkAddress(), fields, limitMs, online::caFile());
        return online::SendOutcome{sent.answer, sent.second_attempt};
    };
    hooks.showImportant = showImportantNotice;
    hooks.today = [] { return online::shortDateText(QDate::currentDate()); };
    hooks.storePath = UpdateStore::defaultPath();
    return hooks;
}

// A notice is a sentence or two; a longer text is cut so that no answer can make the box huge.
constexpr qsizetype MaxNoticeCharacters = 2000;

dialogs::Request importantRequest(const QString &text)
{
    dialogs::Request request;
    request.name = QStringLiteral("ImportantBox");
    request.icon = QMessageBox::Warning;
    request.title = TranslateString(QStringLiteral("IMPORTANT"));
    request.text = text.size() > MaxNoticeCharacters ? text.left(MaxNoticeCharacters) + QChar(0x2026) : text;
    // The text comes from the network: shown as it is, never as markup with links to open.
    request.textFormat = Qt::PlainText;
    return request;
}

} // namespace

TChecker *TChecker::start()
{
    auto *checker = new TChecker;
    RunningCheckers.fetch_add(1);
    connect(checker, &QThread::finished, checker, &QObject::deleteLater);
    checker->QThread::start();
    return checker;
}

void TChecker::run()
{
    online::runUpdateCheck(checkerHooks());
    RunningCheckers.fetch_sub(1);
}

bool TChecker::anyRunning()
{
    return RunningCheckers.load() > 0;
}

void showImportantNotice(const QString &text)
{
    if (QThread::currentThread() == qApp->thread()) {
        dialogs::message(importantRequest(text), {QMessageBox::Ok});
        return;
    }
    // The worker waits on the semaphore; the box lives on the user-interface thread, does not block
    // the main window, and releases it when it is closed.
    auto closed = std::make_shared<QSemaphore>(0);
    QMetaObject::invokeMethod(
        qApp, [text, closed] { dialogs::notice(importantRequest(text), [closed] { closed->release(); }); },
        Qt::QueuedConnection);
    closed->acquire();
}
