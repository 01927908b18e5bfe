// Makes a deterministic folder tree for the search benchmark:
//   orvendale_gentree ROOT [--files N] [--folders M]
// Default 1,000,000 files in 20,000 folders (a hundred top folders with subfolders), mixed
// extensions (doc, docx, xls, pdf and others, upper-case ones and names without any), dot files,
// files of 0 and of 1000 bytes, varied dates (some exactly at midnight) and one link cycle.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Random { // fixed-seed generator: the same tree on every machine
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
};

const char *const kExtensions[] = {".doc", ".docx", ".xls", ".xlsx", ".ppt", ".pptx", ".pdf",    ".PDF", ".txt",
                                   ".csv", ".jpg",  ".png", ".c",    ".h",   ".md",   ".tar.gz", ""};

long argValue(int argc, char **argv, const char *name, long fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::strtol(argv[i + 1], nullptr, 10);
    return fallback;
}

bool makeFolder(const std::string &path)
{
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s ROOT [--files N] [--folders M]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const long files = argValue(argc, argv, "--files", 1000000);
    const long folders = std::max(2L, argValue(argc, argv, "--folders", std::max(2L, std::min(20000L, files / 50))));
    const long top = std::max(1L, std::min(100L, folders / 10));
    if (!makeFolder(root)) {
        std::perror(root.c_str());
        return 1;
    }
    Random random;
    static char kilobyte[1000];
    std::memset(kilobyte, 'x', sizeof kilobyte);
    const long perFolder = files / folders, extra = files % folders;
    const time_t base = 1600000000; // September 2020, a whole number of days is added below
    long made = 0;
    for (long f = 0; f < folders; ++f) {
        // Folders 0 .. top-1 sit in the root; the others are spread over them.
        char name[64];
        std::string folder;
        if (f < top) {
            std::snprintf(name, sizeof name, "/top%03ld", f);
            folder = root + name;
        } else {
            std::snprintf(name, sizeof name, "/top%03ld/sub%05ld", f % top, f);
            folder = root + name;
        }
        if (!makeFolder(folder)) {
            std::perror(folder.c_str());
            return 1;
        }
        const long count = perFolder + (f < extra ? 1 : 0);
        for (long i = 0; i < count; ++i, ++made) {
            const uint32_t r = random.next();
            const bool dotFile = made % 50 == 7;
            const char *extension = kExtensions[r % (sizeof kExtensions / sizeof *kExtensions)];
            std::snprintf(name, sizeof name, "/%sfile%07ld%s", dotFile ? "." : "", made, extension);
            const std::string path = folder + name;
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) {
                std::perror(path.c_str());
                return 1;
            }
            if ((r >> 8) % 10 == 0 && ::write(fd, kilobyte, sizeof kilobyte) != ssize_t(sizeof kilobyte)) {
                std::perror(path.c_str());
                return 1;
            }
            struct timespec times[2];
            const time_t day = base + time_t((r >> 12) % 1500) * 86400;
            times[0].tv_sec = times[1].tv_sec = (r >> 4) % 7 == 0 ? day : day + time_t((r >> 16) % 86400);
            times[0].tv_nsec = times[1].tv_nsec = 0;
            ::futimens(fd, times);
            ::close(fd);
        }
    }
    // One link cycle: a link deep in the tree back to the root.
    const std::string loop = root + "/top000/loop";
    ::unlink(loop.c_str());
    if (::symlink("..", loop.c_str()) != 0)
        std::perror(loop.c_str());
    std::printf("%ld files in %ld folders under %s\n", made, folders, root.c_str());
    return 0;
}
