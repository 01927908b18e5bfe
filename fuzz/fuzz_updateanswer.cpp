// The update check on an arbitrary answer of the service: one whole run of the check (runUpdateCheck)
// whose form post returns the input as the answer's text, with a fresh store each time. The tags of
// the answer's lines (<result>, <version>, <url>, <important>) are read by the program's own code.
#include "common/appglobals.h"
#include "fuzzfiles.h"
#include "online/updatecheck.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString storePath = scratchFolder() + QStringLiteral("/update.ini");
    AppTitle = QStringLiteral("Orvendale");
    AppVersion = QStringLiteral("1.6.0.0");
    ResetCheckerState();
    QFile::remove(storePath);

    const QString answer = QString::fromUtf8(inputBytes(data, size));
    bool noticeShown = false;
    online::UpdateCheckHooks hooks;
    hooks.machineGuid = [] { return QStringLiteral("00000000-0000-0000-0000-000000000000"); };
    hooks.osVersion = [] {
        return QStringLiteral("Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)");
    };
    hooks.localeCode = [] { return QStringLiteral("de-DE"); };
    hooks.send = [&answer](const QStringList &, int) { return online::SendOutcome{answer, false}; };
    hooks.showImportant = [&noticeShown](const QString &text) {
        FUZZ_CHECK(online::importantTextPresent(text));
        noticeShown = true;
    };
    hooks.today = [] { return QStringLiteral("13.12.2026"); };
    hooks.storePath = storePath;
    online::runUpdateCheck(hooks);

    FUZZ_CHECK(CheckerFinished.load(std::memory_order_acquire));
    if (NewVersionFound.load(std::memory_order_relaxed)) {
        FUZZ_CHECK(online::versionIsNumeric(NewVersion));
        FUZZ_CHECK(NewVersion != AppVersion);
    }
    return 0;
}
