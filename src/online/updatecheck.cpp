/*
 * Runs the update check through injected hooks and provides the small rules it is built from.
 * runUpdateCheck first reads the machine id. It then opens the update store for the last check
 * date, the day's answer count and the show flag. Unless showing is off or today's limit is
 * reached, it sends the check form. A valid answer is counted in the store, its version, download
 * address and important text are read, and the notice is decided. One checkFailed flag gathers
 * failures from every step, and only a plain-http answer clears it.
 */
#include "online/updatecheck.h"
#include "common/logging.h"
#include "common/textlines.h"
#include "online/extracttag.h"
#include "online/updatestore.h"

#include <QLocale>
#include <exception>

namespace online {

QString shortDateText(const QDate &date)
{
    // The text depends on the user's locale settings.
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

bool dailyLimitReached(const QString &lastDate, int count, const QString &today)
{
    // The limit applies only on the same day. A lastDate equal to today with a count at or above
    // DailyAnswerLimit skips the check; any other lastDate allows it.
    return lastDate == today && count >= DailyAnswerLimit;
}

int nextAnswerCount(const QString &lastDate, int count, const QString &today)
{
    // The count restarts each day: the same day with a count of 3 gives 4, and any other lastDate
    // gives 1.
    return lastDate == today ? count + 1 : 1;
}

QStringList splitAnswerLines(const QString &answer)
{
    return splitTextLines(answer);
}

bool answerIsError(const QStringList &lines)
{
    // Joining with CRLF means only the start of the first line matters. A first line beginning
    // with "ERROR" is an error, but "ERROR" on a later line is not.
    return lines.join(QStringLiteral("\r\n")).startsWith(QStringLiteral("ERROR"));
}

bool answerResultValid(const QStringList &lines)
{
    // Only the result tag of the fourth line is checked, and it must be exactly "0" or "1". An
    // answer of fewer than four lines is invalid.
    const QString result = lines.size() >= 4 ? ExtractTag(lines[3], QStringLiteral("result")) : QString();
    return result == QLatin1String("0") || result == QLatin1String("1");
}

bool versionIsNumeric(const QString &version)
{
    // For example, "2.10.3" becomes "2103" and passes, and "1.2a" fails on the letter. "." and "-"
    // leave no digits and fail. "99999.99999" becomes 9999999999, which is too large for an int,
    // and fails.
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
    // count includes this answer. The notice is therefore suppressed once the day's limit is
    // reached, and also when the versions are equal, the version is not numeric or the show flag
    // is not 1.
    return newVersion != appVersion && versionIsNumeric(newVersion) && show == 1 && count < DailyAnswerLimit;
}

bool importantTextPresent(const QString &text)
{
    // Text counts only when some character lies above the space code point. Empty text, or text
    // made only of spaces, tabs and line breaks, means no notice.
    for (const QChar c : text)
        if (c.unicode() > 0x20)
            return true;
    return false;
}

QStringList checkFields(const QString &appTitle, const QString &appVersion, const QString &os, const QString *local,
                        const QString &guid)
{
    // Fields go out in the order cmd, appname, version, os, local, guid. When the pointer is null,
    // local is left out altogether rather than sent empty.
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
    // These defaults apply to any value the store could not give: no date, no answers and showing
    // on. A store failure therefore does not keep the form from being sent.
    int show = 1;
};

StoredValues openStoreAndRead(const QString &path, UpdateCheckResult *result, bool *checkFailed)
{
    StoredValues values;
    try {
        bool openFailed = false;
        // When the open reports a failure, the returned object is still read from. An exception
        // from the open or from any read leaves the remaining values at their defaults.
        result->UpdateStoreObject = UpdateStore::open(path, &openFailed);
        if (openFailed)
            *checkFailed = true;
        values.lastDate = result->UpdateStoreObject->lastUpdateCheck();
        values.count = result->UpdateStoreObject->lastUpdateCheckCount();
        values.show = result->UpdateStoreObject->showUpdate();
    } catch (const std::exception &) {
        *checkFailed = true;
    }
    return values;
}

// Counts one valid answer for today. A failed write skips the rest of the step silently.
void countAnswer(UpdateStore *store, const QString &today, int count)
{
    try {
        // Nothing is written without a store object; the date is written before the count.
        if (store) {
            store->writeLastUpdateCheck(today);
            store->writeLastUpdateCheckCount(count);
        }
    } catch (const std::exception &error) {
        qCDebug(lcOnline) << "update check: the answer was not counted:" << error.what();
    }
}

// Sends the form and reads the answer: the lines, or nothing when the run is to end without a result.
bool requestAnswer(const UpdateCheckHooks &hooks, const std::atomic<bool> &cancelled, const QString &guid,
                   bool *checkFailed, QStringList *lines)
{
    QString local;
    bool haveLocal = true;
    // A missing locale marks the run failed, but the form is still sent, without the local field.
    try {
        local = hooks.localeCode();
    } catch (const std::exception &) {
        haveLocal = false;
        *checkFailed = true;
    }
    const QStringList fields = checkFields(hooks.appTitle, hooks.appVersion, hooks.osVersion(),
                                           haveLocal ? &local : nullptr, guid);

    QString answer;
    try {
        // A send that throws leaves the answer empty and the run marked failed.
        const SendOutcome outcome = hooks.send(fields, CheckLimitMs, cancelled);
        answer = outcome.answer;
        // A plain-http answer stands on its own; it clears the marks of the steps before it.
        if (outcome.secondAttempt)
            *checkFailed = false;
    } catch (const std::exception &) {
        *checkFailed = true;
    }

    *lines = splitAnswerLines(answer);
    // An error answer fails the run even when it came over plain http. The result-tag check is
    // skipped once the run is already marked failed.
    if (answerIsError(*lines))
        *checkFailed = true;
    if (!*checkFailed && !answerResultValid(*lines))
        *checkFailed = true;
    // True only when no step has marked the run failed. Marks set earlier by the machine id or the
    // store also count, unless a plain-http answer has cleared them.
    return !*checkFailed;
}

void useAnswer(const UpdateCheckHooks &hooks, const std::atomic<bool> &cancelled, const QStringList &lines,
               const StoredValues &stored, const QString &today, UpdateCheckResult *result)
{
    // The answer is counted before its contents are used, so every valid answer counts toward
    // today's limit, even one that names no new version.
    const int count = nextAnswerCount(stored.lastDate, stored.count, today);
    countAnswer(result->UpdateStoreObject.get(), today, count);

    // The answer is positional: the version is on the first line, the download address on the
    // second and the important text on the sixth. A short answer leaves the missing values empty.
    if (lines.size() >= 1)
        result->NewVersion = ExtractTag(lines[0], QStringLiteral("version"));
    if (lines.size() >= 2)
        result->DownloadURL = ExtractTag(lines[1], QStringLiteral("url"));
    const QString important = lines.size() >= 6 ? ExtractTag(lines[5], QStringLiteral("important")) : QString();
    if (importantTextPresent(important) && hooks.showImportant)
        hooks.showImportant(important, cancelled);

    // The new count is used here, so the answer that reaches the day's limit no longer shows a
    // notice.
    result->NewVersionFound = shouldShowNotice(result->NewVersion, hooks.appVersion, stored.show, count);
}

} // namespace

UpdateCheckResult runUpdateCheck(const UpdateCheckHooks &hooks, const std::atomic<bool> &cancelled)
{
    UpdateCheckResult result;
    bool checkFailed = false;

    QString guid;
    try {
        // A failing machine id sends an empty guid and marks the run failed.
        guid = hooks.machineGuid();
    } catch (const std::exception &) {
        guid.clear();
        checkFailed = true;
    }

    const StoredValues stored = openStoreAndRead(hooks.storePath, &result, &checkFailed);
    // Recorded before the request, so the result carries the flag even when nothing is sent.
    result.ShowUpdateValue = stored.show;

    try {
        const QString today = hooks.today();
        // Nothing is sent when showing is off (0) or today's answers have reached the limit.
        if (stored.show != 0 && !dailyLimitReached(stored.lastDate, stored.count, today)) {
            QStringList lines;
            if (requestAnswer(hooks, cancelled, guid, &checkFailed, &lines))
                useAnswer(hooks, cancelled, lines, stored, today, &result);
        }
    } catch (const std::exception &error) {
        // An unexpected failure ends the run quietly, like every other failure of the check.
        qCDebug(lcOnline) << "update check ended by a failure:" << error.what();
    }
    // Read at the end, so a cancellation at any point in the run is reported, whether or not it
    // cut the request short.
    result.cancelled = cancelled.load(std::memory_order_acquire);
    return result;
}

} // namespace online
