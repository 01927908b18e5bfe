// The update check on an arbitrary answer of the service: one whole run of the check (runUpdateCheck)
// whose form post returns the input as the answer's text, with a fresh store each time. The tags of
// the answer's lines (<result>, <version>, <url>, <important>) are read by the program's own code.
#include "fuzzfiles.h"
#include "online/updatecheck.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString storePath = scratchFolder() + QStringLiteral("/update.ini");
    QFile::remove(storePath);

    const QString answer = QString::fromUtf8(inputBytes(data, size));
    bool noticeShown = false;
    online::UpdateCheckHooks hooks;
    hooks.appTitle = QStringLiteral("Orvendale");
    hooks.appVersion = QStringLiteral("1.6.0.0");
    hooks.machineGuid = [] { return QStringLiteral("00000000-0000-0000-0000-000000000000"); };
    hooks.osVersion = [] {
        return QStringLiteral("Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)");
    };
    hooks.localeCode = [] { return QStringLiteral("de-DE"); };
    hooks.send = [&answer](const QStringList &, int, const std::atomic<bool> &) {
        return online::SendOutcome{answer, false};
    };
    hooks.showImportant = [&noticeShown](const QString &text, const std::atomic<bool> &) {
        FUZZ_CHECK(online::importantTextPresent(text));
        noticeShown = true;
    };
    hooks.today = [] { return QStringLiteral("13.12.2026"); };
    hooks.storePath = storePath;
    const std::atomic<bool> cancelled{false};
    const online::UpdateCheckResult result = online::runUpdateCheck(hooks, cancelled);

    FUZZ_CHECK(!result.cancelled);
    if (result.NewVersionFound) {
        FUZZ_CHECK(online::versionIsNumeric(result.NewVersion));
        FUZZ_CHECK(result.NewVersion != hooks.appVersion);
    }
    return 0;
}
