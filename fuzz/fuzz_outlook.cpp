// Fuzz target: an Outlook message (a compound file) through its reader: properties, body and
// attachments read by their formats. Every input must end as an answer.
#include "contentcore/wordmatcher.h"
#include "legacy/legacyoffice.h"
#include "mail/outlookmessage.h"
#include "nesting.h"
#include "notreadable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool setUp = (legacy::setUpLegacyOffice(), true);
    (void)setUp;
    WordMatcher matcher({"needle", "two words"});
    NestingBudget budget;
    try {
        (void)mail::readOutlookMessage(std::string_view(reinterpret_cast<const char *>(data), size), matcher, budget);
    } catch (const NotReadable &) {
    } catch (const Unrecognised &) {
    }
    matcher.finish();
    return 0;
}
