// Fuzz target: a message or a mailbox (by its first byte) through the mail reader: headers, parts
// decoded, HTML parts and attachments read by their formats. Every input must end as an answer.
#include "contentcore/wordmatcher.h"
#include "documentinput.h"
#include "mail/mailreader.h"
#include "nesting.h"
#include "notreadable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool setUp = (mail::setUpMail(), true);
    (void)setUp;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    WordMatcher matcher({"needle", "two words"});
    NestingBudget budget;
    try {
        mail::readMail(DocumentInput::memory(bytes), bytes.starts_with("From "), matcher, budget);
    } catch (const NotReadable &) {
    } catch (const Unrecognised &) {
    }
    matcher.finish();
    return 0;
}
