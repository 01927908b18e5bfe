/*
 * Answers the two form endpoints, the update check and feedback, turning a path, method and body
 * into a Reply. handleRequest checks path, method, size, form syntax, NUL characters and cmd in
 * that order, then hands the fields to answerCheck or answerFeedback. answerCheck stores the check
 * before it looks up the current release, and answerFeedback measures the text before it stores
 * the row. Each failure becomes a reply whose body starts with ERROR and ends in CR LF.
 */
#include "requests.h"

#include "form.h"

#include <vector>

namespace {

const std::string CheckPath = "/php/check2.php";
const std::string FeedbackPath = "/php/feedback.php";

Reply error(int status, const std::string &why)
{
    return Reply{status, "ERROR " + why + "\r\n"};
}

std::string fieldOrEmpty(const std::vector<FormField> &fields, std::string_view name)
{
    const std::string *value = findField(fields, name);
    // A missing field becomes an empty string, indistinguishable in the row from one sent empty;
    // optionalField keeps that difference for locale and email.
    return value ? *value : std::string();
}

std::optional<std::string> optionalField(const std::vector<FormField> &fields, std::string_view name)
{
    const std::string *value = findField(fields, name);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

Reply answerCheck(const std::vector<FormField> &fields, Backend &backend, const std::string &now)
{
    CheckRow row{now,
                 fieldOrEmpty(fields, "appname"),
                 fieldOrEmpty(fields, "version"),
                 fieldOrEmpty(fields, "os"),
                 optionalField(fields, "local"),
                 fieldOrEmpty(fields, "guid")};
    // The version is copied before the row is moved into storage, since the answer still needs it.
    const std::string clientVersion = row.version;
    // The check is stored before the release is read, so a failed store gives 503 without any
    // lookup, and a stored check still gets 503 while no release is set.
    if (!backend.storeCheck(std::move(row)))
        return error(503, "the check could not be stored");
    const std::optional<Release> release = backend.currentRelease();
    if (!release)
        return error(503, "no release has been set");
    return Reply{200, checkAnswer(*release, clientVersion, now)};
}

Reply answerFeedback(const std::vector<FormField> &fields, Backend &backend, const std::string &now)
{
    const std::string *text = findField(fields, "feedback");
    if (!text)
        return error(400, "missing feedback");
    // The length is counted in code points, leaving out a leading choice line when
    // feedbackMessageLength recognises one.
    if (feedbackMessageLength(*text) > MaxFeedbackCharacters)
        return error(413, "feedback longer than 10000 characters");
    FeedbackRow row{now, fieldOrEmpty(fields, "appname"), fieldOrEmpty(fields, "version"), *text,
                    optionalField(fields, "email")};
    // "OK" only once the row is committed; a database that is away is a passing state the
    // program may try again after.
    if (!backend.storeFeedback(std::move(row)))
        return error(503, "the feedback could not be stored");
    return Reply{200, "OK"};
}

} // namespace

Reply handleRequest(std::string_view method, std::string_view path, std::string_view body, Backend &backend,
                    const std::string &now)
{
    const bool isCheck = path == CheckPath;
    if (!isCheck && path != FeedbackPath)
        return error(404, "not found");
    if (method != "POST")
        return error(405, "method not allowed");
    if (body.size() > MaxBodyBytes)
        return error(413, "request body larger than 128 KiB");

    std::vector<FormField> fields;
    switch (parseForm(body, fields)) {
    case FormError::Malformed: return error(400, "malformed form");
    case FormError::InvalidUtf8: return error(400, "invalid UTF-8");
    case FormError::None: break;
    }
    // A NUL character is valid UTF-8 but no text the program sends, and not every database keeps it.
    for (const FormField &field : fields) {
        if (field.name.find('\0') != std::string::npos || field.value.find('\0') != std::string::npos)
            return error(400, "NUL character");
    }
    const std::string *cmd = findField(fields, "cmd");
    if (!cmd)
        return error(400, "missing cmd");
    // Each path accepts only its own cmd: check on the check path, feedback on the feedback path.
    if (*cmd != (isCheck ? "check" : "feedback"))
        return error(400, "unknown cmd");
    return isCheck ? answerCheck(fields, backend, now) : answerFeedback(fields, backend, now);
}

std::string checkAnswer(const Release &release, const std::string &clientVersion, const std::string &now)
{
    // Only an exact string match gives 0; any other client version, an empty one included, gives
    // 1, so "1.7" and "1.7.0" differ.
    const char *result = release.version != clientVersion ? "1" : "0";
    return "<version>" + release.version + "</version>\r\n" + "<url>" + release.url + "</url>\r\n" + "<released>"
           + release.time + "</released>\r\n" + "<result>" + result + "</result>\r\n" + "<checked>" + now
           + "</checked>\r\n" + "<important>" + release.important + "</important>\r\n";
}

size_t feedbackMessageLength(std::string_view feedback)
{
    // The choice line is "I like it!" or "I dislike it!", possibly followed by " (translation)",
    // ended by one CR. Only a short line counts as such.
    constexpr size_t MaxChoiceLine = 200;
    for (std::string_view choice : {std::string_view("I like it!"), std::string_view("I dislike it!")}) {
        if (feedback.substr(0, choice.size()) != choice)
            continue;
        const size_t cr = feedback.find('\r');
        // Without a CR, or with a first line over 200 code points, the loop is left and the whole
        // text is counted.
        if (cr == std::string_view::npos || codePointCount(feedback.substr(0, cr)) > MaxChoiceLine)
            break;
        const std::string_view rest = feedback.substr(choice.size(), cr - choice.size());
        const bool translated = rest.size() >= 3 && rest.substr(0, 2) == " (" && rest.back() == ')';
        if (rest.empty() || translated)
            return codePointCount(feedback.substr(cr + 1));
        break;
    }
    return codePointCount(feedback);
}
