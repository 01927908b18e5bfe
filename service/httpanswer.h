#pragma once
// The bytes of the service's HTTP/1.1 answers: always a plain-text body with its exact length.
#include <string>

struct Reply;

// The status line and headers with the body; a HEAD request gets the headers alone. "Allow: POST"
// goes with 405. keepAlive false adds "Connection: close".
std::string httpAnswer(const Reply &reply, bool keepAlive, bool headRequest);

// The answer to a request the service refuses before reading it whole; its body begins with
// "ERROR" like every other refusal.
Reply refusal(int status, const std::string &reason);

// "HTTP/1.1 100 Continue" for a client that waits before it sends its body.
const std::string &continueAnswer();
