#include "windowrun.h"
#include "benchsystem.h"
#include "stallwatch.h"
#include "paintcounter.h"
#include "testenv.h"

#include "localization/catalogue.h"
#include "search/resultmodel.h"
#include "actions/resultlist.h"
#include "search/searchcontroller.h"
#include "shell/appform.h"
#include "shell/application.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace bench {

// ---- shared by the window benchmarks (windowrun.h) ----

QToolButton *categoryButton(TAppForm &form, int category)
{
    return form.findChild<QToolButton *>(QStringLiteral("Button%1").arg(category));
}

QString statusPrefix(const char *text)
{
    return TranslateString(QString::fromLatin1(text)).section(QStringLiteral("%s"), 0, 0);
}

void quietPlatformNotes()
{
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (!message.contains(QLatin1String("does not support propagateSizeHints")))
                previous(type, context, message);
        });
}

void runUntil(const std::function<bool()> &done)
{
    QEventLoop loop;
    const auto check = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                        &loop, [&] {
                                            if (done())
                                                loop.quit();
                                        });
    if (!done())
        loop.exec();
    QObject::disconnect(check);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void print(const QByteArray &key, double value)
{
    std::printf("%s %.6f\n", key.constData(), value);
}

void settle()
{
    QTest::qWait(300);
}

namespace {

// ---- what the benchmark reads from and does to the window: kept here, in one place ----

constexpr int kAllFiles = 6, kPdf = 4;

qint64 rowsListed(TAppForm &form)
{
    return form.resultList()->model()->rowCount();
}

// The search is over as the user sees it: walk ended, controls back, the final text shown.
bool searchEndShown(TAppForm &form, int category, const QString &textPrefix)
{
    if (form.Search->Searching() || form.Search->Walking())
        return false;
    QToolButton *button = categoryButton(form, category);
    return button->isEnabled() && button->text() == TAppForm::categoryCaption(Category(category))
           && form.StatusPanel1->text().startsWith(textPrefix);
}

QWidget *listArea(TAppForm &form)
{
    return form.resultList()->ListView1->viewport();
}

void clickColumnHeader(TAppForm &form, int column)
{
    emit form.resultList()->ListView1->horizontalHeader()->sectionClicked(column);
}

// ---- measuring ----

struct Phase {
    QElapsedTimer clock;
    double cpuStart = 0, busyStart = 0;
    void start()
    {
        busyStart = machineBusySeconds();
        cpuStart = processCpuSeconds();
        clock.start();
    }
    void report(const char *prefix) const
    {
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        const double cpu = processCpuSeconds() - cpuStart;
        const QByteArray p(prefix);
        print(p + "_seconds", seconds);
        print(p + "_cpu", cpu);
        print(p + "_others", std::max(0.0, machineBusySeconds() - busyStart - cpu) / seconds);
    }
};

// ---- the runs ----

int searchAndSort(TAppForm &form, int category)
{
    StallWatch watch;
    Phase search;
    const QString finished = statusPrefix("Finished (Elapsed Time: %s sec)");
    PaintCounter paints(listArea(form));
    print("load", loadAverage());
    search.start();
    watch.start();
    categoryButton(form, category)->click();
    runUntil([&] { return searchEndShown(form, category, finished); });
    search.report("search");
    print("search_stall_ms", watch.stop());
    print("search_stall_waiting_ms", watch.longestWaitingMs());
    print("search_paints", paints.count);
    print("rows", double(rowsListed(form)));
    print("peak_kb", double(statusKilobytes("VmHWM:")));
    if (category != kAllFiles)
        return 0;

    // The first click on Filename, as a user sorts the list; done when the new order is in the view.
    settle();
    bool sorted = false;
    const auto layout = QObject::connect(form.resultList()->model(), &QAbstractItemModel::layoutChanged,
                                         [&] { sorted = true; });
    const auto reset = QObject::connect(form.resultList()->model(), &QAbstractItemModel::modelReset,
                                        [&] { sorted = true; });
    Phase sort;
    sort.start();
    watch.start();
    clickColumnHeader(form, 0);
    runUntil([&] { return sorted; });
    sort.report("sort");
    print("sort_stall_ms", watch.stop());
    print("sort_peak_kb", double(statusKilobytes("VmHWM:")));
    QObject::disconnect(layout);
    QObject::disconnect(reset);
    return 0;
}

int stopHalfWay(TAppForm &form, qint64 stopAfterMs)
{
    const QString interrupted = statusPrefix("Interrupted by user (Elapsed Time: %s sec)");
    const QString finished = statusPrefix("Finished (Elapsed Time: %s sec)");
    QToolButton *button = categoryButton(form, kAllFiles);
    StallWatch watch;
    // The user clicks STOP after `stopAfterMs`, whatever the window is busy with: the click waits
    // for the event loop like a real one, and that wait belongs to the latency.
    QElapsedTimer sinceRequest;
    std::atomic<bool> requested{false};
    qint64 rowsAtClick = -1;
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    std::thread user([&] {
        std::unique_lock lock(mutex);
        if (ended.wait_for(lock, std::chrono::milliseconds(stopAfterMs), [&] { return over; }))
            return;
        sinceRequest.start();
        requested.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(
            button,
            [&] {
                if (!form.Search->Searching())
                    return;
                rowsAtClick = rowsListed(form);
                button->click();
            },
            Qt::QueuedConnection);
    });
    print("load", loadAverage());
    watch.start();
    button->click();
    runUntil([&] { return searchEndShown(form, kAllFiles, interrupted) || searchEndShown(form, kAllFiles, finished); });
    const double stopMs = requested.load(std::memory_order_acquire) ? double(sinceRequest.nsecsElapsed()) / 1e6 : -1;
    {
        std::lock_guard lock(mutex);
        over = true;
    }
    ended.notify_all();
    user.join();
    QCoreApplication::processEvents(); // a click posted just at the end finds the search over
    print("stop_stall_ms", watch.stop());
    if (form.StatusPanel1->text().startsWith(interrupted)) // otherwise the search ended before the click
        print("stop_ms", stopMs);
    print("stop_rows_at_request", double(rowsAtClick));
    print("stop_rows", double(rowsListed(form)));
    return 0;
}

} // namespace

int runInWindow(int &argc, char **argv, WindowRunKind kind, const QString &root, qint64 stopAfterMs)
{
    testenv::isolateHome();
    quietPlatformNotes();
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvendale"));
    TAppForm form;
    // The update check talks to the network once after start-up; it is not part of a search.
    form.TimerChecker->stop();
    // The size the window gives itself on a 1920 x 1080 screen.
    form.resize(1080, 835);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    form.SearchFolder = root;
    // A fresh install's options: subfolders and sizes on, no icons, full paths with extensions.
    form.CheckBox3->setChecked(true);
    form.CheckBox1->setChecked(true);
    form.CheckBox4->setChecked(false);
    form.CheckBox2->setChecked(false);
    form.CheckBox6->setChecked(false);
    settle();
    const int result = kind == WindowRunKind::StopHalfWay
                           ? stopHalfWay(form, stopAfterMs)
                           : searchAndSort(form, kind == WindowRunKind::Pdf ? kPdf : kAllFiles);
    std::fflush(stdout);
    return result;
}

} // namespace bench
