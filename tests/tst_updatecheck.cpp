/*
 * Tests the update check at two levels. Pure helpers are fed table rows: the notice rule, the
 * daily answer count, the answer's shape and the blank-text test. Whole runs of runUpdateCheck are
 * driven by FakeRun, whose hooks stand in for identity, locale, the network send and the notice
 * display, and record what they were given. Each test starts with the store file removed from a
 * temporary folder, and the helpers read and write the store's keys directly to set up a day and
 * count and to check what a run left. The last tests drive TChecker and its cancellation, first
 * with fake hooks and then against a real local HTTP test server.
 */
#include "testenv.h"
#include "testhttpserver.h"

#include "online/checker.h"
#include "online/onlineconfig.h"
#include "online/updatecheck.h"
#include "online/updatestore.h"
#include "common/inifile.h"

#include <QtTest>
#include <stdexcept>

using namespace online;

namespace {

// The day every FakeRun reports as today; any other stored string, even the same day written in
// another format, counts as a different day.
const QString kToday = QStringLiteral("13.12.26");
// A run here takes a moment; only a run that hangs takes this long.
constexpr int kRunTimeoutMs = 45000;
// A server delay that no run outlasts.
constexpr int kNeverMs = 10 * 60 * 1000;

// Builds a five-line answer, each line ended by CR LF: version, url, an empty news line, result
// and a trailing tag line. The final CR LF adds no sixth line, so splitAnswerLines yields 5. Text
// appended after it becomes the sixth line, where an <important> tag is looked for.
QString validAnswer(const QString &version, const QString &url = QString(), const QString &result = QStringLiteral("1"))
{
    return QStringLiteral(
               "<version>%1</version>\r\n<url>%2</url>\r\n<news></news>\r\n<result>%3</result>\r\n<x></x>\r\n")
        .arg(version, url, result);
}

// A run driven by the test: the answer and the attempt it came from are given, the rest is fixed.
struct FakeRun {
    QString storePath;
    QString answer;
    // Tells the run which attempt answered. Per runOutcome, an answer from the second attempt is
    // counted even after a failed id or locale hook, while a first-attempt answer then is not.
    bool secondAttempt = false;
    // Makes send throw, standing for both attempts failing; such a run stores nothing.
    bool sendFails = false;
    // Makes the identity or locale hook throw. Either failure keeps a first-attempt answer from
    // being counted or giving a notice, and a locale failure also drops the local= field.
    bool guidFails = false;
    bool localeFails = false;
    QString today = kToday;
    // Counts calls to send. One call covers both attempts, because the fake reports the answering
    // attempt itself, so 0 means the run stopped before asking.
    int sends = 0;
    // The fields of the last send in the order given, from cmd=check to guid.
    QStringList sentFields;
    // Texts handed to showImportant; stays empty when the sixth line holds no important tag or
    // only blanks.
    QStringList importantTexts;
    UpdateCheckResult result;

    // Every lambda captures this, so the FakeRun must stay in place and outlive the hooks it hands
    // out: both run() and TChecker(run.hooks()) write this object's fields through them.
    UpdateCheckHooks hooks()
    {
        UpdateCheckHooks hooks;
        hooks.appTitle = QStringLiteral("ZELMORA - Orvendale");
        hooks.appVersion = QStringLiteral("1.6");
        hooks.machineGuid = [this] {
            if (guidFails)
                throw std::runtime_error("no id");
            return QStringLiteral("guid-1");
        };
        hooks.osVersion = [] { return QStringLiteral("Test OS (Version 6.1, Build 0, 64-bit Edition)"); };
        hooks.localeCode = [this] {
            if (localeFails)
                throw std::runtime_error("no locale");
            return QStringLiteral("de-DE");
        };
        // Counts and records the fields before checking anything, so even a failing send shows in
        // sends and sentFields. A limit other than CheckLimitMs throws like an unreachable server,
        // so a wrong timeout shows up as a run that stores nothing. The cancel flag is ignored and
        // the fake returns at once.
        hooks.send = [this](const QStringList &fields, int limitMs, const std::atomic<bool> &) {
            ++sends;
            sentFields = fields;
            if (limitMs != CheckLimitMs)
                throw std::runtime_error("wrong limit");
            if (sendFails)
                throw std::runtime_error("unreachable");
            return SendOutcome{answer, secondAttempt};
        };
        // Only records and returns at once, so a run using these hooks never waits for a notice to
        // be closed.
        hooks.showImportant = [this](const QString &text, const std::atomic<bool> &) { importantTexts.append(text); };
        hooks.today = [this] { return today; };
        hooks.storePath = storePath;
        return hooks;
    }

    // Runs the check synchronously on this thread with a flag that is never set, so
    // result.cancelled is expected false.
    void run()
    {
        const std::atomic<bool> cancelled{false};
        result = runUpdateCheck(hooks(), cancelled);
    }
};

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT

private:
    // Holds the store for the whole test object; init() removes the store file between tests.
    QTemporaryDir m_dir;
    // The store sits one folder down and that folder is not made in advance, so the first write to
    // the store has to create it.
    QString storePath() const { return m_dir.filePath(QStringLiteral("store/update.ini")); }
    IniFile store() const { return IniFile(storePath()); }
    // A null date leaves the date key unwritten, as in a store where nothing was counted yet;
    // count and show are always written.
    void writeStore(const QString &date, int count, int show = 1)
    {
        IniFile ini = store();
        if (!date.isNull())
            ini.writeString(UpdateStore::Section, UpdateStore::LastUpdateCheckKey, date);
        ini.writeInteger(UpdateStore::Section, UpdateStore::LastUpdateCheckCountKey, count);
        ini.writeInteger(UpdateStore::Section, UpdateStore::ShowUpdateKey, show);
    }
    QString storedDate() const
    {
        return store().readString(UpdateStore::Section, UpdateStore::LastUpdateCheckKey, QStringLiteral("<none>"));
    }
    // -1 means the key is absent: nothing was ever counted in this store.
    int storedCount() const
    {
        return store().readInteger(UpdateStore::Section, UpdateStore::LastUpdateCheckCountKey, -1);
    }
    // Only the store path and answer are set; the other fields keep their defaults, meaning a
    // first attempt, no failing hooks and kToday as today.
    FakeRun fakeRun(const QString &answer)
    {
        FakeRun run;
        run.storePath = storePath();
        run.answer = answer;
        return run;
    }

private slots:
    // Runs before every test function and data row; removing a missing file just returns false.
    void init() { QFile::remove(storePath()); }

    void noticeDecision_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("show");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("notice");
        // Columns: answered version, stored show value, today's count once this answer is counted,
        // and whether a notice follows; the running version is always 1.6. A version that differs
        // and reads as numbers gives a notice, older ones too, but only with show exactly 1 and
        // the count at 4 or below.
        QTest::newRow("same version") << "1.6" << 1 << 1 << false;
        QTest::newRow("older is different") << "1.5" << 1 << 1 << true;
        QTest::newRow("three parts") << "1.6.1" << 1 << 1 << true;
        QTest::newRow("word") << "beta" << 1 << 1 << false;
        QTest::newRow("empty") << "" << 1 << 1 << false;
        // Without its dot 2147.483647 is 2147483647, the largest signed 32-bit value: a notice is
        // expected here, but not for 2147.483648 or a part past 64 bits, which give no notice,
        // like a word.
        QTest::newRow("largest number") << "2147.483647" << 1 << 1 << true;
        QTest::newRow("over 32 bits") << "2147.483648" << 1 << 1 << false;
        QTest::newRow("far over 64 bits") << "99999999999999999999.1" << 1 << 1 << false;
        QTest::newRow("notifications off") << "1.7" << 0 << 1 << false;
        QTest::newRow("show set to 2") << "1.7" << 2 << 1 << false;
        QTest::newRow("fourth answer today") << "1.7" << 1 << 4 << true;
        QTest::newRow("fifth answer today") << "1.7" << 1 << 5 << false;
        // A single trailing blank is enough to give no notice.
        QTest::newRow("case matters") << "1.6 " << 1 << 1 << false;
    }
    void noticeDecision()
    {
        QFETCH(QString, version);
        QFETCH(int, show);
        QFETCH(int, count);
        QFETCH(bool, notice);
        QCOMPARE(shouldShowNotice(version, QStringLiteral("1.6"), show, count), notice);
    }

    void dailyCount_data()
    {
        QTest::addColumn<QString>("lastDate");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("limitReached");
        QTest::addColumn<int>("next");
        // Columns: stored date, stored count, whether today's limit is reached, and the count
        // stored after one more answer. With today's date, 4 is below the limit and 5 reaches it;
        // any other stored date restarts at 1, so yesterday's 5 becomes 1.
        QTest::newRow("first ever") << "" << 0 << false << 1;
        QTest::newRow("fourth today") << kToday << 4 << false << 5;
        QTest::newRow("fifth today") << kToday << 5 << true << 6;
        QTest::newRow("yesterday's five") << "12.12.26" << 5 << false << 1;
        QTest::newRow("date format changed") << "2026-12-13" << 7 << false << 1;
    }
    void dailyCount()
    {
        QFETCH(QString, lastDate);
        QFETCH(int, count);
        QFETCH(bool, limitReached);
        QFETCH(int, next);
        QCOMPARE(dailyLimitReached(lastDate, count, kToday), limitReached);
        QCOMPARE(nextAnswerCount(lastDate, count, kToday), next);
    }

    void answerShape_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("resultValid");
        // Lines split at CR LF, LF or a lone CR; a final line ending adds no empty line, but an
        // empty line inside is kept, giving 4 in the LF-only row. An error needs upper-case ERROR
        // on the first line. The fourth line must read <result>0</result> or <result>1</result>
        // with nothing after it.
        QTest::newRow("valid, result 1") << validAnswer("1.7") << 5 << false << true;
        QTest::newRow("valid, result 0, LF only")
            << "<version>1.7</version>\n<url></url>\n\n<result>0</result>" << 4 << false << true;
        QTest::newRow("CR only") << "a\rb\rc\r<result>1</result>\r" << 4 << false << true;
        QTest::newRow("three lines") << "<version>1.7</version>\r\n<url></url>\r\n<result>1</result>" << 3 << false
                                     << false;
        QTest::newRow("result 2") << validAnswer("1.7", "", "2") << 5 << false << false;
        QTest::newRow("result with blank") << "a\nb\nc\n<result>1</result> " << 4 << false << false;
        QTest::newRow("error") << "ERROR: unknown application\n<version>1.7</version>\nb\n<result>1</result>" << 4
                               << true << true;
        QTest::newRow("error in lower case") << "error\nb\nc\n<result>1</result>" << 4 << false << true;
        QTest::newRow("empty") << "" << 0 << false << false;
    }
    void answerShape()
    {
        QFETCH(QString, answer);
        QFETCH(int, lines);
        QFETCH(bool, error);
        QFETCH(bool, resultValid);
        const QStringList split = splitAnswerLines(answer);
        QCOMPARE(split.size(), lines);
        QCOMPARE(answerIsError(split), error);
        QCOMPARE(answerResultValid(split), resultValid);
    }

    void importantText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("present");
        // Text counts as present only if it holds something besides blanks, tabs or control
        // characters; surrounding blanks do not matter.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces") << "   " << false;
        QTest::newRow("tabs and controls") << QStringLiteral("\t \x01 ") << false;
        QTest::newRow("text") << "  Please update  " << true;
    }
    void importantText()
    {
        QFETCH(QString, text);
        QFETCH(bool, present);
        QCOMPARE(importantTextPresent(text), present);
    }

    // The send fields come as name=value text in a fixed order, with the app title and OS string
    // passed through unchanged.
    void fieldsInOrder()
    {
        FakeRun run = fakeRun(validAnswer("1.6"));
        run.run();
        QCOMPARE(run.sentFields,
                 (QStringList{"cmd=check", "appname=ZELMORA - Orvendale", "version=1.6",
                              "os=Test OS (Version 6.1, Build 0, 64-bit Edition)", "local=de-DE", "guid=guid-1"}));
    }

    // One run per answer: what reaches the store and the published values.
    void runOutcome_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("secondAttempt");
        QTest::addColumn<bool>("sendFails");
        QTest::addColumn<bool>("guidFails");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("notice");
        // stored means today's date and a count of 1 were written; notice is NewVersionFound. An
        // error first line, three lines or a fourth line that is not a valid result store nothing.
        // A word as version is stored but gives no notice.
        QTest::newRow("newer version") << validAnswer("1.7") << false << false << false << true << true;
        QTest::newRow("same version") << validAnswer("1.6") << false << false << false << true << false;
        QTest::newRow("word as version") << validAnswer("beta") << false << false << false << true << false;
        QTest::newRow("error answer") << "ERROR\n" + validAnswer("1.7") << false << false << false << false << false;
        QTest::newRow("three lines") << "<version>1.7</version>\n<url></url>\n<result>1</result>" << false << false
                                     << false << false << false;
        QTest::newRow("fourth line not a result")
            << validAnswer("1.7", "", "yes") << false << false << false << false << false;
        // send throws here, yet sends is still 1 and nothing reaches the store.
        QTest::newRow("both attempts fail") << QString() << false << true << false << false << false;
        QTest::newRow("plain http answered") << validAnswer("1.7") << true << false << false << true << true;
        QTest::newRow("id failed, https answered") << validAnswer("1.7") << false << false << true << false << false;
        QTest::newRow("id failed, http answer clears it")
            << validAnswer("1.7") << true << false << true << true << true;
    }
    void runOutcome()
    {
        QFETCH(QString, answer);
        QFETCH(bool, secondAttempt);
        QFETCH(bool, sendFails);
        QFETCH(bool, guidFails);
        QFETCH(bool, stored);
        QFETCH(bool, notice);
        FakeRun run = fakeRun(answer);
        run.secondAttempt = secondAttempt;
        run.sendFails = sendFails;
        run.guidFails = guidFails;
        run.run();
        QVERIFY(!run.result.cancelled);
        // Each row makes exactly one send call, even when it throws.
        QCOMPARE(run.sends, 1);
        QCOMPARE(storedDate() == kToday, stored);
        // -1 is the missing key, so an answer that was not used leaves no count at all.
        QCOMPARE(storedCount(), stored ? 1 : -1);
        QCOMPARE(run.result.NewVersionFound, notice);
        if (stored)
            QCOMPARE(run.result.NewVersion, splitAnswerLines(answer).first().mid(9).chopped(10));
    }

    // With four answers already counted today, the fifth run still asks and raises the count to 5
    // but shows no notice. The sixth then finds the limit reached and asks nothing, leaving 5 and
    // a run that is not cancelled.
    void sixthStartOfADayAsksNothing()
    {
        writeStore(kToday, 4);
        FakeRun fifth = fakeRun(validAnswer("1.7"));
        fifth.run();
        QCOMPARE(fifth.sends, 1);
        QCOMPARE(storedCount(), 5);
        QVERIFY(!fifth.result.NewVersionFound); // the fifth answer of a day shows no notice

        FakeRun sixth = fakeRun(validAnswer("1.7"));
        sixth.run();
        QCOMPARE(sixth.sends, 0);
        QCOMPARE(storedCount(), 5);
        QVERIFY(!sixth.result.cancelled);
        QVERIFY(!sixth.result.NewVersionFound);
    }

    // Yesterday's full count does not block today: the run asks, stores today's date and restarts
    // the count at 1.
    void newDayStartsCountingAgain()
    {
        writeStore(QStringLiteral("12.12.26"), 5);
        FakeRun run = fakeRun(validAnswer("1.7"));
        run.run();
        QCOMPARE(run.sends, 1);
        QCOMPARE(storedDate(), kToday);
        QCOMPARE(storedCount(), 1);
        QVERIFY(run.result.NewVersionFound);
    }

    // Show 0 stops the run before any send, yet the result still carries the show value and the
    // store object.
    void notificationsOffAskNothing()
    {
        writeStore(QString(), 0, 0);
        FakeRun run = fakeRun(validAnswer("1.7"));
        run.run();
        QCOMPARE(run.sends, 0);
        QCOMPARE(run.result.ShowUpdateValue, 0);
        QVERIFY(!run.result.NewVersionFound);
        QVERIFY(!run.result.cancelled);
        QVERIFY(run.result.UpdateStoreObject); // for the menu item that turns them on again
    }

    // Show 2 still asks and counts, but never gives a notice, even for a newer version.
    void showTwoAsksButNeverNotifies()
    {
        writeStore(QString(), 0, 2);
        FakeRun run = fakeRun(validAnswer("1.7"));
        run.run();
        QCOMPARE(run.sends, 1);
        QCOMPARE(run.result.ShowUpdateValue, 2);
        QCOMPARE(storedCount(), 1);
        QVERIFY(!run.result.NewVersionFound);
    }

    void lineValuesAndImportantText_data()
    {
        QTest::addColumn<QString>("sixthLine");
        QTest::addColumn<QStringList>("shown");
        // Only an <important> tag on the sixth line reaches showImportant, and its text is passed
        // as sent, surrounding blanks included. A blank text or another tag shows nothing, and the
        // line after it changes nothing. Version and URL come from the first two lines in every
        // row.
        QTest::newRow("no sixth line") << QString() << QStringList();
        QTest::newRow("blank notice") << "<important>   </important>" << QStringList();
        QTest::newRow("notice kept as sent") << "<important> Read this </important>" << QStringList{" Read this "};
        QTest::newRow("other tag") << "<news>Read this</news>" << QStringList();
    }
    void lineValuesAndImportantText()
    {
        QFETCH(QString, sixthLine);
        QFETCH(QStringList, shown);
        QString answer = validAnswer("1.7", "https://example.invalid/dl");
        // A null sixthLine leaves the answer at its five lines.
        if (!sixthLine.isNull())
            answer += sixthLine + "\r\n<after></after>";
        FakeRun run = fakeRun(answer);
        run.run();
        QCOMPARE(run.importantTexts, shown);
        QCOMPARE(run.result.NewVersion, QStringLiteral("1.7"));
        QCOMPARE(run.result.DownloadURL, QStringLiteral("https://example.invalid/dl"));
    }

    void localeFailureLeavesFieldOut()
    {
        FakeRun run = fakeRun(validAnswer("1.7"));
        run.localeFails = true;
        run.run();
        QVERIFY(!run.sentFields.join('\n').contains("local="));
        QCOMPARE(run.sentFields.last(), QStringLiteral("guid=guid-1"));
        QCOMPARE(storedCount(), -1); // the mark stays: the answer came over https

        FakeRun second = fakeRun(validAnswer("1.7"));
        second.localeFails = true;
        second.secondAttempt = true;
        second.run();
        QCOMPARE(storedCount(), 1);
    }

    // With no usable store the run still sends and reports a notice, and nothing appears at the
    // store path.
    void unusableStoreStillAsks()
    {
        // A file where the store's folder should be: the store can be neither opened nor created.
        QFile blocker(m_dir.filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FakeRun run = fakeRun(validAnswer("1.7"));
        run.storePath = m_dir.filePath(QStringLiteral("blocked/update.ini"));
        run.secondAttempt = true; // clears the mark of the store
        run.run();
        QCOMPARE(run.sends, 1);
        QVERIFY(run.result.NewVersionFound);
        QVERIFY(!QFile::exists(run.storePath));
    }

    // The checker runs the check on a worker of its own and hands the result to its own thread.
    void checkerReportsItsResult_data()
    {
        // Show is written before the run. With 0, nothing is asked, so the checker reports an
        // empty version and URL.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("show");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::newRow("newer version") << validAnswer("1.7", "https://example.invalid/dl") << 1 << true << "1.7"
                                       << "https://example.invalid/dl";
        QTest::newRow("same version") << validAnswer("1.6") << 1 << false << "1.6"
                                      << "";
        QTest::newRow("notifications off") << validAnswer("1.7") << 0 << false << ""
                                           << "";
    }
    // The checker holds hooks that point into run, so run must outlive it. Here run is declared
    // first and is therefore destroyed last.
    void checkerReportsItsResult()
    {
        QFETCH(QString, answer);
        QFETCH(int, show);
        QFETCH(bool, notice);
        QFETCH(QString, version);
        QFETCH(QString, url);
        writeStore(QString(), 0, show);
        FakeRun run = fakeRun(answer);
        TChecker checker(run.hooks());
        QList<UpdateCheckResult> reported;
        QThread *reportedOn = nullptr;
        // With this as context, the slot runs on the test's thread; reportedOn records the thread
        // that actually ran it.
        connect(&checker, &TChecker::finished, this, [&](const UpdateCheckResult &result) {
            reported.append(result);
            reportedOn = QThread::currentThread();
        });
        QVERIFY(!checker.CheckerStarted());
        checker.start();
        QVERIFY(checker.CheckerStarted());
        // The QTRY macros process events while polling, so the finished signal queued from the
        // worker can be delivered.
        QTRY_VERIFY_WITH_TIMEOUT(checker.CheckerFinished(), kRunTimeoutMs);
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reportedOn, thread());
        const UpdateCheckResult &result = reported.first();
        QCOMPARE(result.NewVersionFound, notice);
        QCOMPARE(result.NewVersion, version);
        QCOMPARE(result.DownloadURL, url);
        QCOMPARE(result.ShowUpdateValue, show);
        QVERIFY(!result.cancelled);
        QVERIFY(result.UpdateStoreObject);
        QCOMPARE(result.UpdateStoreObject->fileName(), storePath());
        QCOMPARE(checker.result().NewVersion, version);
        // With notifications off, nothing is sent at all.
        QCOMPARE(run.sends, show == 0 ? 0 : 1);
    }

    // The notice text opens on the checker's thread, and the run ends only once it is closed.
    void checkerWaitsForTheNoticeText()
    {
        // The important tag follows the five lines, so it is the sixth line.
        FakeRun run = fakeRun(validAnswer("1.7") + "<important>Please update</important>\r\n");
        QStringList opened;
        std::function<void()> close;
        // The opener takes the place of the showImportant hook and receives the text and a
        // callback. The worker waits until that callback is called, so keeping it here keeps the
        // run waiting.
        TChecker checker(run.hooks(), [&](const QString &text, std::function<void()> closed) {
            QCOMPARE(QThread::currentThread(), thread());
            opened.append(text);
            close = std::move(closed);
        });
        checker.start();
        // close is empty until the opener has run.
        QTRY_VERIFY_WITH_TIMEOUT(close, kRunTimeoutMs);
        QCOMPARE(opened, QStringList{"Please update"});
        QVERIFY(run.importantTexts.isEmpty()); // the opener stands in for the hook
        // Lets queued events run, so a finished report would have arrived by now if the worker
        // were not waiting.
        QCoreApplication::processEvents();
        QVERIFY(!checker.CheckerFinished()); // the worker waits for the box
        // Calling the kept callback lets the worker go on, and the run then finishes with a
        // notice.
        close();
        QTRY_VERIFY_WITH_TIMEOUT(checker.CheckerFinished(), kRunTimeoutMs);
        QVERIFY(checker.result().NewVersionFound);
        QVERIFY(!checker.result().cancelled);
    }

    // A run that waits (on a server that never answers, or for the user to close the notice text) is
    // cut short by cancel(): it ends, marked cancelled, with nothing counted in the store. Destroying
    // the checker cancels the same way and waits for its worker.
    void cancellingEndsAWaitingRun_data()
    {
        QTest::addColumn<bool>("noticeOpen");
        QTest::addColumn<bool>("destroy");
        QTest::newRow("server never answers") << false << false;
        QTest::newRow("server never answers, checker destroyed") << false << true;
        QTest::newRow("notice text never closed") << true << false;
        QTest::newRow("notice text never closed, checker destroyed") << true << true;
    }
    void cancellingEndsAWaitingRun()
    {
        QFETCH(bool, noticeOpen);
        QFETCH(bool, destroy);
        // Uses the real hooks from programCheckHooks against a local TestHttpServer;
        // setServiceHost points them at that server.
        TestHttpServer server;
        server.setAnswer(validAnswer("1.7").toUtf8() + "<important>Please update</important>\r\n");
        // Without a notice, the server holds its answer back for kNeverMs, so the run waits on the
        // request.
        if (!noticeOpen)
            server.setDelay(kNeverMs);
        online::setServiceHost(server.host());
        int opened = 0;
        // The opener only counts and never calls the callback, so with the notice open the run
        // waits until it is cancelled or destroyed.
        auto checker = std::make_unique<TChecker>(
            programCheckHooks(QStringLiteral("ZELMORA - Orvendale"), QStringLiteral("1.6"), storePath()),
            [&opened](const QString &, std::function<void()>) { ++opened; });
        QList<UpdateCheckResult> reported;
        connect(checker.get(), &TChecker::finished, this,
                [&reported](const UpdateCheckResult &result) { reported.append(result); });
        checker->start();
        // Waiting: the request has arrived at the server, or the notice text is open.
        if (noticeOpen)
            QTRY_COMPARE_WITH_TIMEOUT(opened, 1, kRunTimeoutMs);
        else
            QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, kRunTimeoutMs);
        // In both cases the run is really waiting, so it has not finished.
        QVERIFY(!checker->CheckerFinished());

        if (destroy) {
            checker.reset(); // returns once the worker has ended
            QCoreApplication::processEvents();
            // A checker that is destroyed reports nothing, even after pending events have run.
            QVERIFY(reported.isEmpty());
            if (!noticeOpen)
                QTRY_COMPARE_WITH_TIMEOUT(server.requestsGivenUp(), 1, kRunTimeoutMs);
        } else {
            checker->cancel();
            QTRY_VERIFY_WITH_TIMEOUT(checker->CheckerFinished(), kRunTimeoutMs);
            // Unlike destruction, cancel() still gives exactly one finished report, marked
            // cancelled.
            QCOMPARE(reported.size(), 1);
            QVERIFY(reported.first().cancelled);
            if (!noticeOpen) {
                QVERIFY(!reported.first().NewVersionFound);
                QTRY_COMPARE_WITH_TIMEOUT(server.requestsGivenUp(), 1, kRunTimeoutMs);
            }
        }
        // One request in every case: cancelling sends no further request, and with the notice open
        // the request had already been answered.
        QCOMPARE(server.requests().size(), 1);
        // An answer that arrived is counted; a request given up counts nothing.
        QCOMPARE(storedCount(), noticeOpen ? 1 : -1);
    }
};

ORVENDALE_TEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
