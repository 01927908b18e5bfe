#include "online/updatecheck.h"
#include "common/logging.h"
#include "common/textlines.h"
#include "online/extracttag.h"
#include "online/updatestore.h"
#include "common/appglobals.h"

#include <QLocale>
#include <exception>

int CheckerStarted = 0;
std::atomic<bool> CheckerFinished{false};
std::atomic<bool> NewVersionFound{false};
QString NewVersion;
QString DownloadURL;
int ShowUpdateValue = 1;
std::unique_ptr<UpdateStore> UpdateStoreObject;

void ResetCheckerState()
{
    CheckerStarted = 0;
    CheckerFinished.store(false);
    NewVersionFound.store(false);
    NewVersion.clear();
    DownloadURL.clear();
    ShowUpdateValue = 1;
    UpdateStoreObject.reset();
}

namespace online {

QString shortDateText(const QDate &date)
{
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

bool dailyLimitReached(const QString &lastDate, int count, const QString &today)
{
    return lastDate == today && count >= DailyAnswerLimit;
}

int nextAnswerCount(const QString &lastDate, int count, const QString &today)
{
    return lastDate == today ? count + 1 : 1;
}

QStringList splitAnswerLines(const QString &answer)
{
    return splitTextLines(answer);
}

bool answerIsError(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n")).startsWith(QStringLiteral("ERROR"));
}

bool answerResultValid(const QStringList &lines)
{
    const QString result = lines.size() >= 4 ? ExtractTag(lines[3], QStringLiteral("result")) : QString();
    return result == QLatin1String("0") || result == QLatin1String("1");
}

bool versionIsNumeric(const QString &version)
{
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    qsizetype i = 0;
    if (i < digits.size() && (digits[i] == QLatin1Char('-') || digits[i] == QLatin1Char('+')))
        ++i;
    if (i == digits.size())
        return false;
    for (qsizetype k = i; k < digits.size(); ++k)
        if (digits[k] < QLatin1Char('0') || digits[k] > QLatin1Char('9'))
            return false;
    bool ok = false;
    digits.toInt(&ok, 10); // fails for values outside the 32-bit range
    return ok;
}

bool shouldShowNotice(const QString &newVersion, const QString &appVersion, int show, int count)
{
    return newVersion != appVersion && versionIsNumeric(newVersion) && show == 1 && count < DailyAnswerLimit;
}

bool importantTextPresent(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x20)
            return true;
    return false;
}

QStringList checkFields(const QString &appTitle, const QString &appVersion, const QString &os, const QString *local,
                        const QString &guid)
{
    QStringList fields{QStringLiteral("cmd=check"), QStringLiteral("appname=") + appTitle,
                       QStringLiteral("version=") + appVersion, QStringLiteral("os=") + os};
    if (local)
        fields.append(QStringLiteral("local=") + *local);
    fields.append(QStringLiteral("guid=") + guid);
    return fields;
}

namespace {

// The store step of a run: reads the three values; a failure to open the store marks the run failed.
struct StoredValues {
    QString lastDate;
    int count = 0;
    int show = 1;
};

StoredValues openStoreAndRead(const QString &path, bool *checkFailed)
{
    StoredValues values;
    try {
        bool openFailed = false;
        UpdateStoreObject = UpdateStore::open(path, &openFailed);
        if (openFailed)
            *checkFailed = true;
        values.lastDate = UpdateStoreObject->lastUpdateCheck();
        values.count = UpdateStoreObject->lastUpdateCheckCount();
        values.show = UpdateStoreObject->showUpdate();
    } catch (const std::exception &) {
        *checkFailed = true;
    }
    return values;
}

// Counts one valid answer for today. A failed write skips the rest of the step silently.
void countAnswer(const QString &today, int count)
{
    try {
        if (UpdateStoreObject) {
            UpdateStoreObject->writeLastUpdateCheck(today);
            UpdateStoreObject->writeLastUpdateCheckCount(count);
        }
    } catch (const std::exception &error) {
        qCDebug(lcOnline) << "update check: the answer was not counted:" << error.what();
    }
}

// Sends the form and reads the answer: the lines, or nothing when the run is to end without a result.
bool requestAnswer(const UpdateCheckHooks &hooks, const QString &guid, bool *checkFailed, QStringList *lines)
{
    QString local;
    bool haveLocal = true;
    try {
        local = hooks.localeCode();
    } catch (const std::exception &) {
        haveLocal = false;
        *checkFailed = true;
    }
    const QStringList fields = checkFields(AppTitle, AppVersion, hooks.osVersion(), haveLocal ? &local : nullptr, guid);

    QString answer;
    try {
        const SendOutcome outcome = hooks.send(fields, CheckLimitMs);
        answer = outcome.answer;
        // A plain-http answer stands on its own; it clears the marks of the steps before it.
        if (outcome.secondAttempt)
            *checkFailed = false;
    } catch (const std::exception &) {
        *checkFailed = true;
    }

    *lines = splitAnswerLines(answer);
    if (answerIsError(*lines))
        *checkFailed = true;
    if (!*checkFailed && !answerResultValid(*lines))
        *checkFailed = true;
    return !*checkFailed;
}

void useAnswer(const UpdateCheckHooks &hooks, const QStringList &lines, const StoredValues &stored,
               const QString &today)
{
    const int count = nextAnswerCount(stored.lastDate, stored.count, today);
    countAnswer(today, count);

    if (lines.size() >= 1)
        NewVersion = ExtractTag(lines[0], QStringLiteral("version"));
    if (lines.size() >= 2)
        DownloadURL = ExtractTag(lines[1], QStringLiteral("url"));
    const QString important = lines.size() >= 6 ? ExtractTag(lines[5], QStringLiteral("important")) : QString();
    if (importantTextPresent(important) && hooks.showImportant)
        hooks.showImportant(important);

    NewVersionFound.store(shouldShowNotice(NewVersion, AppVersion, stored.show, count), std::memory_order_relaxed);
}

} // namespace

void runUpdateCheck(const UpdateCheckHooks &hooks)
{
    CheckerFinished.store(false, std::memory_order_relaxed);
    bool checkFailed = false;

    QString guid;
    try {
        guid = hooks.machineGuid();
    } catch (const std::exception &) {
        guid.clear();
        checkFailed = true;
    }

    const StoredValues stored = openStoreAndRead(hooks.storePath, &checkFailed);
    ShowUpdateValue = stored.show;

    try {
        const QString today = hooks.today();
        if (stored.show != 0 && !dailyLimitReached(stored.lastDate, stored.count, today)) {
            QStringList lines;
            if (requestAnswer(hooks, guid, &checkFailed, &lines))
                useAnswer(hooks, lines, stored, today);
        }
    } catch (const std::exception &error) {
        // An unexpected failure ends the run quietly, like every other failure of the check.
        qCDebug(lcOnline) << "update check ended by a failure:" << error.what();
    }

    // Last step: everything above becomes visible to the reader that sees this flag set.
    CheckerFinished.store(true, std::memory_order_release);
}

} // namespace online
