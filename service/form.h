#pragma once
// Reading an application/x-www-form-urlencoded body.
#include <string>
#include <string_view>
#include <vector>

struct FormField {
    std::string name;
    std::string value;
};

enum class FormError { None, Malformed, InvalidUtf8 };

// Splits at "&", then at the first "=", turns "+" into a space and decodes %XX. Empty pieces
// ("a=1&&b=2", a trailing "&") are skipped; a piece without "=" is a name with an empty value.
// A "%" not followed by two hex digits is Malformed; a decoded name or value that is not valid
// UTF-8 is InvalidUtf8. `fields` keeps the order of the body.
FormError parseForm(std::string_view body, std::vector<FormField> &fields);

// The value of the first field called `name`, or nullptr.
const std::string *findField(const std::vector<FormField> &fields, std::string_view name);

// The number of code points of a valid UTF-8 text.
size_t codePointCount(std::string_view text);
