#pragma once
// The program's one way of talking to the maker's web service: post a short form, read a short text.
#include <QString>
#include <QStringList>
#include <atomic>
#include <stdexcept>

// A form is an ordered list of "name=value" lines. The name is the text before the first "=", the
// value everything after it (possibly empty). Fields go on the wire in list order.
using FormFields = QStringList;

// A failed post: resolving, connecting, TLS, a time-out, or (plain http only) an HTTP error status.
// what() is libcurl's message (or the status line for an HTTP error); url() is the address that was
// tried, so a caller can tell which attempt of a two-step send failed.
class PostFormError : public std::runtime_error {
public:
    PostFormError(const std::string &message, const QString &url, int httpStatus = 0)
        : std::runtime_error(message)
        , m_url(url)
        , m_httpStatus(httpStatus)
    {
    }
    QString url() const { return m_url; }
    // The HTTP status of a plain-http error answer; 0 for a transport failure.
    int httpStatus() const { return m_httpStatus; }

private:
    QString m_url;
    int m_httpStatus;
};

// The form as an application/x-www-form-urlencoded body: names and values percent-encoded from
// UTF-8 with spaces written as "+", pairs joined with "&" in list order, no trailing "&".
// A line without "=" is sent as its encoded text alone.
QByteArray EncodeFormBody(const FormFields &fields);

// One HTTP POST of `fields` to `url`; returns the body of the answer as text (UTF-8).
// - The secure branch is taken when the lower-cased url begins with "https://"; it sends the header
//   "Connection: close" and returns the body whatever the status code.
// - Every other url takes the plain branch, which raises PostFormError on an HTTP status of 400 or
//   more instead of returning.
// - The secure branch follows up to 5 redirects as long as each goes to an https address (a POST
//   answered with 301, 302 or 303 continues as a GET, with 307 or 308 as the same POST); a redirect
//   to http or another scheme, or one too many, raises. The plain branch follows none.
// Both branches: the connection (TCP and TLS handshake) must be made within limit_ms, and the answer
// must be complete within a further limit_ms after that (redirects included). An answer body longer
// than 64 KiB is no valid answer: the transfer stops there and PostFormError is raised. TLS certificates
// are always verified, against the system's store or, when caFile is not empty, against the
// certificates in that file only (tests hand their own). Proxies come from the usual variables.
// Any failure raises PostFormError with libcurl's message. Blocks the calling thread; re-entrant.
// A set `cancelled` (another thread may set it at any time) ends the wait within a few tens of
// milliseconds with PostFormError "The request was cancelled"; a post is never begun once it is set.
QString PostForm(const QString &url, const FormFields &fields, int limit_ms, const QString &caFile = QString(),
                 const std::atomic<bool> *cancelled = nullptr);

struct TwoStepAnswer {
    QString answer;
    bool second_attempt = false; // true when the answer came from the plain-http attempt
};

// The fall-back rule of every caller: PostForm("https://" + address), and only when that raises,
// PostForm("http://" + address) with the same fields. An https answer is final whatever it says.
// When both attempts raise, the second attempt's PostFormError propagates; a cancelled first attempt
// is followed by none (see PostForm).
// `address` is host[:port] and path without a scheme, e.g. online::checkAddress().
TwoStepAnswer TwoStepSend(const QString &address, const FormFields &fields, int limit_ms,
                          const QString &caFile = QString(), const std::atomic<bool> *cancelled = nullptr);
