/*
 * Reads an Outlook message stored as a compound file. It first checks for the two streams every
 * such message has, then writes sender, recipients and subject as header paragraphs, then the
 * body, then each attachment as a member. Every property is fetched by a stream name built from a
 * folder, a property id and a type suffix, and the UTF-16 form is tried before the 8-bit one.
 * Attachments go through readMember, so the NestingBudget shared with the caller counts them and
 * their bytes, and the attachment loop stops once the sink is done.
 */
#include "mail/outlookmessage.h"

#include "bytestream.h"
#include "codepage.h"
#include "contentcore/textsink.h"
#include "html/htmlreader.h"
#include "legacy/compoundfile.h"
#include "nesting.h"
#include "paragraphwriter.h"
#include "plaintextreader.h"
#include "textencoding.h"

#include <cstdio>
#include <string>

namespace mail {

namespace {

// Message properties are streams named by their tag: "__substg1.0_" + property id + type, where
// type 001F is UTF-16LE text, 001E 8-bit text and 0102 bytes.
std::string propertyName(const std::string &folder, const char *id, const char *type)
{
    return folder + "__substg1.0_" + id + type;
}

std::string fromUtf16(std::string_view bytes)
{
    std::string out;
    Utf16Decoder decoder;
    // Bytes are taken in little-endian pairs, so 0x41 0x00 gives 'A'; an odd last byte is dropped.
    // Only characters the decoder reports as complete are appended, and zero characters are left
    // out so a stored terminator adds nothing.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c;
        if (decoder.put(uint16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8), c) && c != 0)
            appendUtf8(out, c);
    }
    return out;
}

// A text property as UTF-8, empty when the message has none.
std::string textProperty(const legacy::CompoundFile &file, const std::string &folder, const char *id)
{
    const std::string wide = propertyName(folder, id, "001F");
    // The UTF-16 property wins when both exist; the 8-bit one is decoded as code page 1252.
    if (file.has(wide.c_str()))
        return fromUtf16(file.stream(wide.c_str()));
    const std::string narrow = propertyName(folder, id, "001E");
    if (!file.has(narrow.c_str()))
        return {};
    std::string out;
    CodePageDecoder(1252).append(file.stream(narrow.c_str()), out);
    // Trailing zero bytes of the 8-bit stream are stripped so no NUL reaches the sink.
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    return out;
}

void readHeaders(const legacy::CompoundFile &file, TextSink &sink)
{
    ParagraphWriter writer(sink);
    auto line = [&writer](const char *name, const std::string &value) {
        if (value.empty())
            return;
        writer.put(name);
        writer.put(value);
        writer.endParagraph();
    };
    const std::string senderName = textProperty(file, "", "0C1A");
    const std::string senderAddress = textProperty(file, "", "0C1F");
    // With both name and address the line reads "Name <address>"; with one of them it is that one
    // alone; with neither the value is empty and line writes nothing.
    line("From: ", senderName.empty()      ? senderAddress
                   : senderAddress.empty() ? senderName
                                           : senderName + " <" + senderAddress + ">");
    line("To: ", textProperty(file, "", "0E04"));
    line("Cc: ", textProperty(file, "", "0E03"));
    line("Subject: ", textProperty(file, "", "0037"));
    writer.finish();
}

void readBody(const legacy::CompoundFile &file, TextSink &sink)
{
    // An empty plain body counts as none, so the HTML body (property 1013, stored as bytes) is
    // read only then.
    const std::string body = textProperty(file, "", "1000");
    if (!body.empty()) {
        ByteStream bytes{std::string_view(body)};
        readPlainText(bytes, sink);
        return;
    }
    const std::string html = propertyName("", "1013", "0102");
    if (file.has(html.c_str())) {
        const std::string page = file.stream(html.c_str());
        ByteStream bytes{std::string_view(page)};
        html::readHtml(bytes, sink);
    }
}

void readAttachments(const legacy::CompoundFile &file, TextSink &sink, NestingBudget &budget)
{
    // Attachment folders are numbered from 0 in eight hex digits, so i = 10 gives
    // "__attach_version1.0_#0000000A/". The loop ends at the first number with no folder, and has
    // is asked for the name without its trailing slash.
    for (int i = 0; !sink.done(); ++i) {
        char folder[64];
        std::snprintf(folder, sizeof folder, "__attach_version1.0_#%08X/", i);
        if (!file.has(std::string(folder).substr(0, std::string(folder).size() - 1).c_str()))
            return;
        const std::string data = propertyName(folder, "3701", "0102");
        if (!file.has(data.c_str()))
            continue; // an embedded message or object: not read
        // Counted before reading, so passing the member limit throws LimitPassed and ends the
        // whole file, not only this message.
        budget.countMember();
        // The 3707 name is preferred, with 3704 as the fallback; with neither the member is shown
        // as "(unnamed)".
        std::string name = textProperty(file, folder, "3707");
        if (name.empty())
            name = textProperty(file, folder, "3704");
        const std::string bytes = file.stream(data.c_str());
        budget.countUnpacked(bytes.size());
        readMember("attachment " + (name.empty() ? std::string("(unnamed)") : name), bytes, sink, budget);
    }
}

} // namespace

bool readOutlookMessage(std::string_view bytes, TextSink &sink, NestingBudget &budget)
{
    const legacy::CompoundFile file(bytes);
    // Both streams are required; otherwise false is returned before anything is written to sink.
    if (!file.has("__properties_version1.0") || !file.has("__nameid_version1.0"))
        return false;
    readHeaders(file, sink);
    readBody(file, sink);
    readAttachments(file, sink, budget);
    return true;
}

} // namespace mail
