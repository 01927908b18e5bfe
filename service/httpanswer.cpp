/*
 * Turns a Reply into the bytes of an HTTP/1.1 answer with a plain-text body. It also builds the
 * "ERROR" bodies of refusals and the interim 100 Continue answer.
 */
#include "httpanswer.h"

#include "requests.h"

namespace {

const char *reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // A status not listed still gets a status line, with the reason "Error".
    default: return "Error";
    }
}

} // namespace

std::string httpAnswer(const Reply &reply, bool keepAlive, bool headRequest)
{
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
    out += "Content-Type: text/plain; charset=utf-8\r\n";
    // The length is that of the body even for HEAD, which sends the headers alone, so the client
    // learns the size a GET would get.
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    if (reply.status == 405)
        out += "Allow: POST\r\n";
    if (!keepAlive)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (!headRequest)
        out += reply.body;
    return out;
}

Reply refusal(int status, const std::string &reason)
{
    // For example, refusal(413, "too large") gives the body "ERROR 413 too large\r\n".
    return Reply{status, "ERROR " + std::to_string(status) + " " + reason + "\r\n"};
}

const std::string &continueAnswer()
{
    // Built on the first call; every later call returns the same string.
    static const std::string answer = "HTTP/1.1 100 Continue\r\n\r\n";
    return answer;
}
