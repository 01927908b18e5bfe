#include "online/emailcheck.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QByteArray>
#include <memory>

namespace {

constexpr char kEmailPattern[] = "^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$";

struct CodeDeleter {
    void operator()(pcre2_code *code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data *data) const { pcre2_match_data_free(data); }
};

// Compiled once; a compiled pattern may be used by several threads at the same time.
const pcre2_code *emailPattern()
{
    static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        return std::unique_ptr<pcre2_code, CodeDeleter>(pcre2_compile(
            reinterpret_cast<PCRE2_SPTR>(kEmailPattern), PCRE2_ZERO_TERMINATED, 0, &errorCode, &errorOffset, nullptr));
    }();
    return code.get();
}

} // namespace

bool IsValidEmail(const QString &address)
{
    const pcre2_code *code = emailPattern();
    if (!code)
        return false;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(pcre2_match_data_create_from_pattern(code, nullptr));
    if (!match)
        return false;
    // Non-ASCII letters arrive as UTF-8 bytes above 0x7F, which no class of the pattern accepts.
    const QByteArray bytes = address.toUtf8();
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(bytes.constData()), PCRE2_SIZE(bytes.size()), 0,
                               PCRE2_NOTEMPTY, match.get(), nullptr);
    return rc > 0;
}
