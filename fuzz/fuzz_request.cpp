// The service's request logic on an arbitrary form body: form decoding (parseForm) and the answer
// to the update check and to feedback (handleRequest), with storage that accepts every row. The
// first byte picks the path; the rest is the body.
#include "contentcore/utf8.h"
#include "form.h"
#include "fuzzsupport.h"
#include "requests.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

class AcceptingBackend : public Backend {
public:
    bool storeCheck(CheckRow row) override
    {
        FUZZ_CHECK(isValidUtf8(row.appname) && isValidUtf8(row.version) && isValidUtf8(row.os));
        return true;
    }
    bool storeFeedback(FeedbackRow row) override
    {
        FUZZ_CHECK(isValidUtf8(row.text));
        FUZZ_CHECK(feedbackMessageLength(row.text) <= MaxFeedbackCharacters);
        return true;
    }
    std::optional<Release> currentRelease() override
    {
        return Release{"1.7.0.0", "https://127.0.0.1/download", "", "2026-01-01T00:00:00.000Z"};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const char *const paths[] = {"/php/check2.php", "/php/feedback.php", "/other"};
    const std::string_view path = paths[data[0] % 3];
    const std::string_view body(reinterpret_cast<const char *>(data) + 1, size - 1);

    std::vector<FormField> fields;
    if (parseForm(body, fields) == FormError::None) {
        for (const FormField &field : fields) {
            FUZZ_CHECK(isValidUtf8(field.name) && isValidUtf8(field.value));
            FUZZ_CHECK(field.name.size() + field.value.size() <= body.size());
            codePointCount(field.value);
        }
    }

    AcceptingBackend backend;
    const Reply reply = handleRequest("POST", path, body, backend, "2026-01-01T00:00:00.000Z");
    FUZZ_CHECK(reply.status >= 200 && reply.status < 600);
    FUZZ_CHECK(reply.status == 200 || reply.body.rfind("ERROR", 0) == 0);
    return 0;
}
