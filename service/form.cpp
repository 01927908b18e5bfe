/*
 * Decodes an application/x-www-form-urlencoded body into name/value pairs in body order. parseForm
 * splits the body into pieces and hands each half of a piece to decodePart, and every decoded half
 * must then pass the UTF-8 check. findField and codePointCount work on the decoded results.
 */
#include "form.h"

#include "contentcore/utf8.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool decodePart(std::string_view part, std::string &out)
{
    out.clear();
    out.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        // "+" becomes a space before any escape is read, so "%2B" still yields a literal "+". For
        // example, "a%20b+c" gives "a b c".
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both hex digits must lie inside the part, so a "%4" at its end fails here.
            if (i + 2 >= part.size())
                return false;
            const int high = hexValue(part[i + 1]);
            const int low = hexValue(part[i + 2]);
            if (high < 0 || low < 0)
                return false;
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

} // namespace

// On an error return, fields keeps the pieces decoded before the bad one.
FormError parseForm(std::string_view body, std::vector<FormField> &fields)
{
    fields.clear();
    size_t start = 0;
    // "<=" lets the piece after the last "&" be read. An empty body gives one empty piece, which
    // is skipped, so no fields result.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view piece = body.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        // Only the first "=" splits, so "a=b=c" gives name "a" and value "b=c".
        const size_t eq = piece.find('=');
        FormField field;
        if (!decodePart(piece.substr(0, eq), field.name)
            || !decodePart(eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1), field.value))
            return FormError::Malformed;
        if (!isValidUtf8(field.name) || !isValidUtf8(field.value))
            return FormError::InvalidUtf8;
        fields.push_back(std::move(field));
    }
    return FormError::None;
}

const std::string *findField(const std::vector<FormField> &fields, std::string_view name)
{
    for (const FormField &f : fields)
        if (f.name == name)
            return &f.value;
    return nullptr;
}

size_t codePointCount(std::string_view text)
{
    size_t count = 0;
    // Counts each byte that is not a continuation byte (10xxxxxx), so "é" as C3 A9 counts once.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}
