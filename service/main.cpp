// orvendale-service: the maker's web service that the program's update check and feedback window
// talk to, with the operator's subcommands.
#include "release.h"
#include "reports.h"
#include "server.h"
#include "storage.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace {

// Printed whole with every usage error and by the help commands.
const char *const Usage
    = "usage: orvendale-service <command> [options]\n"
      "\n"
      "commands:\n"
      "  serve          [--listen HOST:PORT] [--cert FILE --key FILE] [--threads N] [--per-address N]\n"
      "                 answer /php/check2.php and /php/feedback.php (default 127.0.0.1:8480, plain HTTP;\n"
      "                 TLS with --cert and --key; port 0 picks a free port); --per-address limits the\n"
      "                 connections of one client address (not behind a load balancer); stop with SIGINT or\n"
      "                 SIGTERM\n"
      "  set-release    --version VERSION [--url URL] [--important TEXT]\n"
      "                 the release the update check announces\n"
      "  show-release   the release the update check announces\n"
      "  list-feedback  [--count]   every stored feedback, oldest first (or only their number)\n"
      "  check-counts   stored update checks per version\n"
      "\n"
      "every command: [--db DATABASE]   the database: an SQLite file (default orvendale-service.db in the\n"
      "                 current folder), or PostgreSQL as postgresql://USER@HOST:PORT/NAME or a libpq\n"
      "                 \"host=... dbname=...\" string (put passwords in a ~/.pgpass file, not here); several\n"
      "                 services may share one PostgreSQL database\n";

// values keeps the last of a repeated option; flags records the options that take no value.
struct Arguments {
    std::string command;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
};

[[noreturn]] void usageError(const std::string &message)
{
    // The message, then the usage, go to stderr. The process ends with status 2, distinct from the
    // 1 that main returns for a failure at run time.
    std::fprintf(stderr, "orvendale-service: %s\n\n%s", message.c_str(), Usage);
    std::exit(2);
}

// Only the options listed for this command are accepted, so one belonging to another command is an
// unknown option. A value option takes the next argument whatever it is, so "--url --important"
// sets the URL to "--important".
Arguments parseArguments(int argc, char **argv, const std::set<std::string> &valueOptions,
                         const std::set<std::string> &flagOptions)
{
    Arguments args;
    // run checks that argc is at least 2 first, so argv[1] exists.
    args.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        if (flagOptions.count(name)) {
            args.flags.insert(name);
        } else if (valueOptions.count(name)) {
            if (i + 1 >= argc)
                usageError(name + " needs a value");
            args.values[name] = argv[++i];
        } else {
            usageError("unknown option " + name + " for " + args.command);
        }
    }
    return args;
}

std::string value(const Arguments &args, const std::string &name, const std::string &fallback = std::string())
{
    const auto it = args.values.find(name);
    return it == args.values.end() ? fallback : it->second;
}

int toInt(const std::string &text, const std::string &what)
{
    try {
        size_t used = 0;
        // stoi throws on text with no number or a value outside int; both fall through to the
        // usage error. Trailing text does too: "80x" uses 2 of its 3 characters and is refused.
        const int n = std::stoi(text, &used);
        if (used == text.size())
            return n;
    } catch (const std::exception &) {
    }
    usageError(what + " must be a number: " + text);
}

int serve(const Arguments &args)
{
    ServeOptions options;
    options.database = value(args, "--db", options.database);
    const std::string listen = value(args, "--listen", "127.0.0.1:8480");
    // The last colon splits, so a bracketed IPv6 host works: "[::1]:8480" gives host "::1" and
    // port 8480. ":8480" has its colon at 0 and is refused for its empty host.
    const size_t colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0)
        usageError("--listen needs HOST:PORT");
    options.host = listen.substr(0, colon);
    // The size test leaves "[]" as it stands rather than turning it into an empty host.
    if (options.host.size() > 2 && options.host.front() == '[' && options.host.back() == ']')
        options.host = options.host.substr(1, options.host.size() - 2);
    options.port = toInt(listen.substr(colon + 1), "the port");
    if (options.port < 0 || options.port > 65535)
        usageError("the port must be 0 to 65535");
    options.certificate = value(args, "--cert");
    options.key = value(args, "--key");
    // Both empty means plain HTTP, and both set means TLS; one alone is refused.
    if (options.certificate.empty() != options.key.empty())
        usageError("--cert and --key go together");
    options.threads = toInt(value(args, "--threads", "64"), "--threads");
    if (options.threads < 1 || options.threads > 1024)
        usageError("--threads must be 1 to 1024");
    options.perAddress = toInt(value(args, "--per-address", "0"), "--per-address");
    if (options.perAddress < 0)
        usageError("--per-address must be 0 (no limit) or more");
    return runServer(options);
}

int setRelease(const Arguments &args)
{
    if (!args.values.count("--version"))
        usageError("set-release needs --version");
    Release release{value(args, "--version"), value(args, "--url"), value(args, "--important"), std::string()};
    // releaseProblem returns empty text for an acceptable release. Anything else is shown as a
    // usage error, before the database is opened.
    const std::string problem = releaseProblem(release);
    if (!problem.empty())
        usageError(problem);
    writeRelease(*openStorage(value(args, "--db", "orvendale-service.db")), release);
    std::printf("release set: version %s\n", release.version.c_str());
    return 0;
}

int showRelease(const Arguments &args)
{
    const std::optional<Release> release = openStorage(value(args, "--db", "orvendale-service.db"))->release();
    if (!release) {
        // Returns 0 because having no release yet is a normal state here, not a failure.
        std::printf("no release has been set (the update check answers ERROR until one is)\n");
        return 0;
    }
    std::printf("version:   %s\nurl:       %s\nimportant: %s\nset at:    %s\n", printable(release->version).c_str(),
                printable(release->url).c_str(), printable(release->important).c_str(),
                printable(release->time).c_str());
    return 0;
}

int run(int argc, char **argv)
{
    if (argc < 2)
        usageError("no command given");
    const std::string command = argv[1];
    if (command == "serve")
        return serve(
            parseArguments(argc, argv, {"--db", "--listen", "--cert", "--key", "--threads", "--per-address"}, {}));
    if (command == "set-release")
        return setRelease(parseArguments(argc, argv, {"--db", "--version", "--url", "--important"}, {}));
    if (command == "show-release")
        return showRelease(parseArguments(argc, argv, {"--db"}, {}));
    if (command == "list-feedback") {
        const Arguments args = parseArguments(argc, argv, {"--db"}, {"--count"});
        const std::unique_ptr<Storage> storage = openStorage(value(args, "--db", "orvendale-service.db"));
        // --count prints only the number; otherwise every stored feedback is written out.
        if (args.flags.count("--count"))
            std::cout << storage->feedbackCount() << '\n';
        else
            listFeedback(*storage, std::cout);
        return 0;
    }
    if (command == "check-counts") {
        const Arguments args = parseArguments(argc, argv, {"--db"}, {});
        checkCounts(*openStorage(value(args, "--db", "orvendale-service.db")), std::cout);
        return 0;
    }
    // Help is recognised only as the first argument, in place of a command.
    if (command == "-h" || command == "--help" || command == "help") {
        std::printf("%s", Usage);
        return 0;
    }
    usageError("unknown command " + command);
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvendale-service: %s\n", e.what());
        return 1;
    }
}
