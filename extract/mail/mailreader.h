#pragma once
// E-mail through GMime: one message (.eml) or a mailbox (.mbox, each message a place "message 12:
// <subject>"). From, To, Cc, Subject and Date are read as text, every text part decoded (transfer
// encoding and character set), HTML parts as web pages, and attachments of every format the reader
// knows as members of the message ("attachment report.docx").
#include <string_view>

class DocumentInput;
class NestingBudget;
class TextSink;

namespace mail {

// Sets GMime up and opens the character set converters its headers and parts most often need:
// the reader calls it before its filter goes on, which refuses loading a converter later.
void setUpMail();

// Whether the first bytes are a mailbox ("From " and a header line) or a message (header lines
// with From and one of Date, Message-ID, Received, MIME-Version, Subject).
bool looksLikeMailbox(std::string_view firstBytes);
bool looksLikeMessage(std::string_view firstBytes);

// Throws NotReadable for what is no message at all, LimitPassed past a limit of the whole file.
void readMail(const DocumentInput &input, bool mailbox, TextSink &sink, NestingBudget &budget);

} // namespace mail
