#include "online/postform.h"

#include <QByteArray>
#include <QUrl>

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxSecureRedirects = 5;

void initCurlOnce()
{
    // curl_global_init must run once before any handle exists; call_once makes that safe when the
    // update check's worker and the user-interface thread post at the same time.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray encodeFormPart(const QString &text)
{
    // RFC 3986 unreserved characters stay, everything else is %XX of its UTF-8 bytes; spaces are "+".
    // A literal "%" is itself encoded as "%25", so every "%20" stands for a space.
    return QUrl::toPercentEncoding(text).replace("%20", "+");
}

// The service's answers are a few hundred bytes; a longer one is no valid answer, and reading on
// would let any peer fill the memory.
constexpr qsizetype MaxAnswerBytes = 64 * 1024;

size_t appendBody(char *data, size_t size, size_t count, void *target)
{
    auto *answer = static_cast<QByteArray *>(target);
    if (qsizetype(size * count) > MaxAnswerBytes - answer->size())
        return 0; // libcurl ends the transfer with CURLE_WRITE_ERROR
    answer->append(data, qsizetype(size * count));
    return size * count;
}

size_t keepStatusLine(char *data, size_t size, size_t count, void *target)
{
    // Each answer (a "100 Continue" too) starts with a status line; the last one wins.
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/"))
        *static_cast<QByteArray *>(target) = line;
    return size * count;
}

struct EasyDeleter {
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM *m) const { curl_multi_cleanup(m); }
};
struct SlistDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// Everything one call owns; freed when the call returns, whichever way it returns.
struct Transfer {
    std::unique_ptr<CURL, EasyDeleter> easy{curl_easy_init()};
    std::unique_ptr<CURLM, MultiDeleter> multi{curl_multi_init()};
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    QByteArray url;
    QByteArray body;
    QByteArray caFile;
    QByteArray answer;
    QByteArray statusLine;
    char errorText[CURL_ERROR_SIZE] = {};
};

void addHeader(Transfer &t, const char *header)
{
    curl_slist *list = curl_slist_append(t.headers.release(), header);
    t.headers.reset(list);
}

void configure(Transfer &t, bool secure, int limitMs)
{
    CURL *h = t.easy.get();
    curl_easy_setopt(h, CURLOPT_URL, t.url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, t.body.constData());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.body.size()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t.answer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, keepStatusLine);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t.statusLine);
    if (secure) {
        // Redirects are followed, a few at most, and only while they stay on https: a secure request
        // never goes on in plain text or to another kind of address; such a redirect fails the attempt.
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(kMaxSecureRedirects));
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    } else {
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(limitMs));
    // A backstop only: the response limit itself is enforced in runTransfer, counted from the moment
    // the connection stands, so an attempt is bounded by connection limit plus response limit.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 2L * limitMs);
    // Certificates are always checked; there is deliberately no way to turn this off.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t.caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, t.caFile.constData());
    // A short form never needs the 100-continue round trip, which some servers never answer.
    addHeader(t, "Expect:");
    if (secure)
        addHeader(t, "Connection: close");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, t.headers.get());
}

// The moment (in microseconds since the start) at which the connection stood: the TLS handshake for
// https, the TCP connection for http; 0 while it does not stand yet.
curl_off_t connectedAt(CURL *h, bool secure)
{
    curl_off_t at = 0;
    curl_easy_getinfo(h, secure ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T, &at);
    return at;
}

constexpr char kCancelledText[] = "The request was cancelled";

bool isCancelled(const std::atomic<bool> *cancelled)
{
    return cancelled && cancelled->load(std::memory_order_acquire);
}

// Drives the transfer and returns libcurl's result, CURLE_OPERATION_TIMEDOUT when the answer has not
// arrived within limitMs after the connection stood, or CURLE_ABORTED_BY_CALLBACK once `cancelled` is set.
CURLcode runTransfer(Transfer &t, bool secure, int limitMs, const std::atomic<bool> *cancelled)
{
    CURLM *m = t.multi.get();
    curl_multi_add_handle(m, t.easy.get());
    const auto start = Clock::now();
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(m, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (isCancelled(cancelled)) {
            qsnprintf(t.errorText, sizeof t.errorText, "%s", kCancelledText);
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (running == 0) {
            int left = 0;
            CURLMsg *msg = curl_multi_info_read(m, &left);
            result = (msg && msg->msg == CURLMSG_DONE) ? msg->data.result : CURLE_FAILED_INIT;
            break;
        }
        const curl_off_t connected = connectedAt(t.easy.get(), secure);
        if (connected > 0) {
            const auto elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            if (elapsedUs - connected > qint64(limitMs) * 1000) {
                qsnprintf(t.errorText, sizeof t.errorText,
                          "Operation timed out: no complete answer within %d milliseconds, %lld bytes received",
                          limitMs, static_cast<long long>(t.answer.size()));
                result = CURLE_OPERATION_TIMEDOUT;
                break;
            }
        }
        // Short waits keep the limit, and the answer to a cancellation, accurate to a few tens of milliseconds.
        curl_multi_poll(m, nullptr, 0, 20, nullptr);
    }
    curl_multi_remove_handle(m, t.easy.get());
    return result;
}

std::string failureMessage(const Transfer &t, CURLcode code)
{
    if (t.errorText[0] != '\0')
        return t.errorText;
    return curl_easy_strerror(code);
}

} // namespace

QByteArray EncodeFormBody(const FormFields &fields)
{
    QByteArray body;
    for (const QString &line : fields) {
        if (!body.isEmpty())
            body += '&';
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            body += encodeFormPart(line);
            continue;
        }
        body += encodeFormPart(line.left(eq));
        body += '=';
        body += encodeFormPart(line.mid(eq + 1));
    }
    return body;
}

QString PostForm(const QString &url, const FormFields &fields, int limit_ms, const QString &caFile,
                 const std::atomic<bool> *cancelled)
{
    if (isCancelled(cancelled))
        throw PostFormError(kCancelledText, url);
    initCurlOnce();
    // Only the choice of branch looks at the lower-cased copy; the request goes to url unchanged.
    const bool secure = url.toLower().startsWith(QLatin1String("https://"));
    Transfer t;
    if (!t.easy || !t.multi)
        throw PostFormError("Could not create an HTTP client", url);
    t.url = url.toUtf8();
    t.body = EncodeFormBody(fields);
    t.caFile = caFile.toLocal8Bit();
    configure(t, secure, qMax(1, limit_ms));

    const CURLcode code = runTransfer(t, secure, qMax(1, limit_ms), cancelled);
    if (code == CURLE_WRITE_ERROR)
        throw PostFormError("The answer is longer than 64 KiB", url);
    if (code != CURLE_OK)
        throw PostFormError(failureMessage(t, code), url);

    long status = 0;
    curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    // The secure branch returns any body, an error page too; the plain branch raises on an error status.
    if (!secure && status >= 400) {
        const std::string line = t.statusLine.isEmpty() ? "HTTP error " + std::to_string(status)
                                                        : t.statusLine.toStdString();
        throw PostFormError(line, url, int(status));
    }
    return QString::fromUtf8(t.answer);
}

TwoStepAnswer TwoStepSend(const QString &address, const FormFields &fields, int limit_ms, const QString &caFile,
                          const std::atomic<bool> *cancelled)
{
    try {
        return {PostForm(QStringLiteral("https://") + address, fields, limit_ms, caFile, cancelled), false};
    } catch (const PostFormError &) {
        // Fall through to the one plain-http attempt; its failure is the one the caller sees.
    }
    // A cancelled first attempt is not followed by a second: PostForm raises at once.
    return {PostForm(QStringLiteral("http://") + address, fields, limit_ms, caFile, cancelled), true};
}
