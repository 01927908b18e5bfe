#pragma once
// The compound-file container of the 97-2003 Office formats: a small file system of named streams
// inside one file. libgsf reads it; before libgsf sees a file, its sector chains and directory are
// checked here (loops, chains shorter than their stream, indexes past the end, a directory deeper
// than libgsf's recursion takes): older libgsf versions followed chains without looking for loops,
// and a damaged file should get the same clear answer whichever version is installed.
#include <string>
#include <string_view>

typedef struct _GsfInfile GsfInfile;

namespace legacy {

// Sets libgsf up and sends its and GLib's messages to quiet handlers (see setUpLegacyOffice).
void setUpLibgsf();

// Whether bytes start with the compound-file signature.
bool isCompoundFile(std::string_view bytes);

class CompoundFile {
public:
    // bytes must outlive the object. Throws NotReadable("damaged") for a file that is not a sound
    // compound file.
    explicit CompoundFile(std::string_view bytes);
    ~CompoundFile();
    CompoundFile(const CompoundFile &) = delete;
    CompoundFile &operator=(const CompoundFile &) = delete;

    // Whether the container holds a stream (or folder) of that name; a name with "/" is a path
    // through folders ("__attach_version1.0_#00000000/__substg1.0_37010102").
    bool has(const char *name) const;
    // The whole stream; throws NotReadable when it is missing, unreadable or over maxBytes.
    std::string stream(const char *name, size_t maxBytes = 128u << 20) const;

private:
    GsfInfile *m_root = nullptr;
};

} // namespace legacy
