#include "online/checker.h"
#include "localization/catalogue.h"
#include "online/identity.h"
#include "online/onlineconfig.h"
#include "online/postform.h"
#include "online/updatecheck.h"
#include "online/updatestore.h"

#include <QApplication>
#include <QMessageBox>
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

QMessageBox *newImportantBox(const QString &text)
{
    const QString shown = text.size() > MaxNoticeCharacters ? text.left(MaxNoticeCharacters) + QChar(0x2026) : text;
    auto *box = new QMessageBox(QMessageBox::Warning, TranslateString(QStringLiteral("IMPORTANT")), QString(),
                                QMessageBox::Ok);
    box->setObjectName(QStringLiteral("ImportantBox"));
    // The text comes from the network: shown as it is, never as markup with links to open.
    box->setTextFormat(Qt::PlainText);
    box->setText(shown);
    // Not modal: the main window stays usable, and the box alone never keeps the program running.
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    return box;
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
        std::unique_ptr<QMessageBox> box(newImportantBox(text));
        box->exec();
        return;
    }
    // The worker waits on the semaphore; the box lives on the user-interface thread and releases it
    // when it is closed (or destroyed with the application).
    auto closed = std::make_shared<QSemaphore>(0);
    QMetaObject::invokeMethod(
        qApp,
        [text, closed] {
            QMessageBox *box = newImportantBox(text);
            QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
            QObject::connect(box, &QObject::destroyed, [closed] { closed->release(); });
            box->show();
        },
        Qt::QueuedConnection);
    closed->acquire();
}
