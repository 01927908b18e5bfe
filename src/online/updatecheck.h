#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class UpdateStore;

namespace online {

// What one run of the update check found. The store is the one the run opened; the main window
// writes the notice choice into it ("Update Notifications") once the run has ended.
struct UpdateCheckResult {
    bool NewVersionFound = false;
    QString NewVersion;
    QString DownloadURL;
    int ShowUpdateValue = 1;
    std::shared_ptr<UpdateStore> UpdateStoreObject;
    bool cancelled = false; // the run was cancelled before it had ended
};

// One answered form post: the answer and whether the plain-http attempt gave it.
struct SendOutcome {
    QString answer;
    bool secondAttempt = false;
};

// What one run of the check needs from the outside world, so that a run can be driven by a test.
// The hooks that wait (send, showImportant) are handed the run's cancellation flag and return soon
// after it is set.
struct UpdateCheckHooks {
    // The running program, as the form names it.
    QString appTitle;
    QString appVersion;
    std::function<QString()> machineGuid;
    std::function<QString()> osVersion;
    std::function<QString()> localeCode;
    // The two-step send to the check address; raises when both attempts fail or the run is cancelled.
    std::function<SendOutcome(const QStringList &fields, int limitMs, const std::atomic<bool> &cancelled)> send;
    // Shows the service's notice text and returns when the user has closed it or the run is cancelled.
    std::function<void(const QString &text, const std::atomic<bool> &cancelled)> showImportant;
    // The current date as short-date text.
    std::function<QString()> today;
    QString storePath;
};

constexpr int CheckLimitMs = 10000;
constexpr int DailyAnswerLimit = 5;

// The date as the user's short date format writes it; dates are compared as these texts.
QString shortDateText(const QDate &date);
// True when five valid answers have already arrived today: no request then.
bool dailyLimitReached(const QString &lastDate, int count, const QString &today);
// The answer count after one more valid answer.
int nextAnswerCount(const QString &lastDate, int count, const QString &today);

// The answer's lines: a line ends at CR, LF or CR LF; a final line break adds no empty line.
QStringList splitAnswerLines(const QString &answer);
// True when the lines joined with CR LF begin with "ERROR".
bool answerIsError(const QStringList &lines);
// True when the fourth line is <result>0</result> or <result>1</result>.
bool answerResultValid(const QStringList &lines);

// Removes every "." and converts the rest to a 32-bit signed integer; false when it does not fit
// or is not a number.
bool versionIsNumeric(const QString &version);
// The notice is shown for a reported version that differs from the running one, is numeric without
// its full stops, with notifications exactly on, and for the first four valid answers of a day.
bool shouldShowNotice(const QString &newVersion, const QString &appVersion, int show, int count);
// True when the text holds more than blanks and control characters.
bool importantTextPresent(const QString &text);

// The form of the update-check endpoint.
QStringList checkFields(const QString &appTitle, const QString &appVersion, const QString &os, const QString *local,
                        const QString &guid);

// One run of the check, from the store to its result. Blocks the calling thread while it waits for
// the service or for the user to close the notice text; a set `cancelled` cuts those waits short.
UpdateCheckResult runUpdateCheck(const UpdateCheckHooks &hooks, const std::atomic<bool> &cancelled);

} // namespace online
