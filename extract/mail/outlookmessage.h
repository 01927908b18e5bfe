#pragma once
// Outlook messages (.msg, a compound file): subject, sender, recipients, body text (or the HTML
// body where there is no plain one) and attachments of every format the reader knows, read as
// members ("attachment report.docx").
#include <string_view>

class NestingBudget;
class TextSink;

namespace mail {

// Returns false, having read nothing, for a compound file that is no Outlook message.
bool readOutlookMessage(std::string_view bytes, TextSink &sink, NestingBudget &budget);

} // namespace mail
