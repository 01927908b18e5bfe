#include "testenv.h"
#include "testhttpserver.h"

#include "online/onlineconfig.h"
#include "online/updatecheck.h"
#include "online/updatestore.h"
#include "common/appglobals.h"
#include "common/inifile.h"

#include <QtTest>
#include <stdexcept>

using namespace online;

namespace {

const QString kToday = QStringLiteral("13.12.26");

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
    bool secondAttempt = false;
    bool sendFails = false;
    bool guidFails = false;
    bool localeFails = false;
    QString today = kToday;
    int sends = 0;
    QStringList sentFields;
    QStringList importantTexts;

    void run()
    {
        UpdateCheckHooks hooks;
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
        hooks.send = [this](const QStringList &fields, int limitMs) {
            ++sends;
            sentFields = fields;
            if (limitMs != CheckLimitMs)
                throw std::runtime_error("wrong limit");
            if (sendFails)
                throw std::runtime_error("unreachable");
            return SendOutcome{answer, secondAttempt};
        };
        hooks.showImportant = [this](const QString &text) { importantTexts.append(text); };
        hooks.today = [this] { return today; };
        hooks.storePath = storePath;
        runUpdateCheck(hooks);
    }
};

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString storePath() const { return m_dir.filePath(QStringLiteral("store/update.ini")); }
    IniFile store() const { return IniFile(storePath()); }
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
    int storedCount() const
    {
        return store().readInteger(UpdateStore::Section, UpdateStore::LastUpdateCheckCountKey, -1);
    }
    FakeRun fakeRun(const QString &answer)
    {
        FakeRun run;
        run.storePath = storePath();
        run.answer = answer;
        return run;
    }

private slots:
    void init()
    {
        ResetCheckerState();
        AppTitle = QStringLiteral("ZELMORA - Orvendale");
        AppVersion = QStringLiteral("1.6");
        QFile::remove(storePath());
    }

    void noticeDecision_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("show");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("notice");
        QTest::newRow("same version") << "1.6" << 1 << 1 << false;
        QTest::newRow("older is different") << "1.5" << 1 << 1 << true;
        QTest::newRow("three parts") << "1.6.1" << 1 << 1 << true;
        QTest::newRow("word") << "beta" << 1 << 1 << false;
        QTest::newRow("empty") << "" << 1 << 1 << false;
        QTest::newRow("largest number") << "2147.483647" << 1 << 1 << true;
        QTest::newRow("over 32 bits") << "2147.483648" << 1 << 1 << false;
        QTest::newRow("far over 64 bits") << "99999999999999999999.1" << 1 << 1 << false;
        QTest::newRow("notifications off") << "1.7" << 0 << 1 << false;
        QTest::newRow("show set to 2") << "1.7" << 2 << 1 << false;
        QTest::newRow("fourth answer today") << "1.7" << 1 << 4 << true;
        QTest::newRow("fifth answer today") << "1.7" << 1 << 5 << false;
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
        QTest::newRow("newer version") << validAnswer("1.7") << false << false << false << true << true;
        QTest::newRow("same version") << validAnswer("1.6") << false << false << false << true << false;
        QTest::newRow("word as version") << validAnswer("beta") << false << false << false << true << false;
        QTest::newRow("error answer") << "ERROR\n" + validAnswer("1.7") << false << false << false << false << false;
        QTest::newRow("three lines") << "<version>1.7</version>\n<url></url>\n<result>1</result>" << false << false
                                     << false << false << false;
        QTest::newRow("fourth line not a result")
            << validAnswer("1.7", "", "yes") << false << false << false << false << false;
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
        QVERIFY(CheckerFinished.load(std::memory_order_acquire));
        QCOMPARE(run.sends, 1);
        QCOMPARE(storedDate() == kToday, stored);
        QCOMPARE(storedCount(), stored ? 1 : -1);
        QCOMPARE(NewVersionFound.load(), notice);
        if (stored)
            QCOMPARE(NewVersion, splitAnswerLines(answer).first().mid(9).chopped(10));
    }

    void sixthStartOfADayAsksNothing()
    {
        writeStore(kToday, 4);
        FakeRun fifth = fakeRun(validAnswer("1.7"));
        fifth.run();
        QCOMPARE(fifth.sends, 1);
        QCOMPARE(storedCount(), 5);
        QVERIFY(!NewVersionFound.load()); // the fifth answer of a day shows no notice

        ResetCheckerState();
        FakeRun sixth = fakeRun(validAnswer("1.7"));
        sixth.run();
        QCOMPARE(sixth.sends, 0);
        QCOMPARE(storedCount(), 5);
        QVERIFY(CheckerFinished.load());
    }

    void newDayStartsCountingAgain()
    {
        writeStore(QStringLiteral("12.12.26"), 5);
        FakeRun run = fakeRun(validAnswer("1.7"));
        run.run();
        QCOMPARE(run.sends, 1);
        QCOMPARE(storedDate(), kToday);
        QCOMPARE(storedCount(), 1);
        QVERIFY(NewVersionFound.load());
    }

    void notificationsOffAskNothing()
    {
        writeStore(QString(), 0, 0);
        FakeRun run = fakeRun(validAnswer("1.7"));
        run.run();
        QCOMPARE(run.sends, 0);
        QCOMPARE(ShowUpdateValue, 0);
        QVERIFY(!NewVersionFound.load());
        QVERIFY(CheckerFinished.load());
    }

    void showTwoAsksButNeverNotifies()
    {
        writeStore(QString(), 0, 2);
        FakeRun run = fakeRun(validAnswer("1.7"));
        run.run();
        QCOMPARE(run.sends, 1);
        QCOMPARE(ShowUpdateValue, 2);
        QCOMPARE(storedCount(), 1);
        QVERIFY(!NewVersionFound.load());
    }

    void lineValuesAndImportantText_data()
    {
        QTest::addColumn<QString>("sixthLine");
        QTest::addColumn<QStringList>("shown");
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
        if (!sixthLine.isNull())
            answer += sixthLine + "\r\n<after></after>";
        FakeRun run = fakeRun(answer);
        run.run();
        QCOMPARE(run.importantTexts, shown);
        QCOMPARE(NewVersion, QStringLiteral("1.7"));
        QCOMPARE(DownloadURL, QStringLiteral("https://example.invalid/dl"));
    }

    void localeFailureLeavesFieldOut()
    {
        FakeRun run = fakeRun(validAnswer("1.7"));
        run.localeFails = true;
        run.run();
        QVERIFY(!run.sentFields.join('\n').contains("local="));
        QCOMPARE(run.sentFields.last(), QStringLiteral("guid=guid-1"));
        QCOMPARE(storedCount(), -1); // the mark stays: the answer came over https

        ResetCheckerState();
        FakeRun second = fakeRun(validAnswer("1.7"));
        second.localeFails = true;
        second.secondAttempt = true;
        second.run();
        QCOMPARE(storedCount(), 1);
    }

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
        QVERIFY(NewVersionFound.load());
        QVERIFY(!QFile::exists(run.storePath));
    }
};

ORVENDALE_TEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
