#pragma once
// The socket side of the service: GNU libmicrohttpd with a thread pool, plain HTTP or TLS.
#include <string>

struct ServeOptions {
    std::string host = "127.0.0.1";
    int port = 8480;                               // 0: any free port (the chosen one is printed)
    std::string database = "orvendale-service.db"; // a file (SQLite) or a PostgreSQL connection
    std::string certificate;                       // with key: TLS
    std::string key;
    int threads = 64;
    int perAddress = 0; // connections one client address may hold; 0: no limit (behind a balancer)
};

// Serves until SIGINT or SIGTERM. First writes "listening on <scheme>://<host>:<port>" to standard
// error, then one line per request. Returns the process exit code.
int runServer(const ServeOptions &options);

// A text as it may go to a terminal or log: control characters (C0, DEL, C1) become \xNN.
std::string printable(const std::string &text);
