#pragma once
// The folders a search leaves out ("Folders to Leave Out..."): a list separated by ";" where a name
// (".git", "node_modules") leaves out every folder of that name and an absolute path ("/home/me/old")
// leaves out that one folder. The walk never enters them; the folder chosen for a search is searched
// even when it is on the list, as the user asked for it.
//
// Names and paths are compared as the file system's bytes, letter case included, so that a folder
// whose name is not valid UTF-8 is left out exactly when its bytes match.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

class LeaveOutRule {
public:
    enum class Reason { None, Name, Path };

    LeaveOutRule() = default;
    // Blanks around an entry are dropped, and so are "/" at the end of a path ("/" itself stays);
    // empty entries and relative paths ("a/b": neither a name nor a place) are passed over.
    explicit LeaveOutRule(const QString &list);

    bool isEmpty() const { return m_names.empty() && m_paths.empty(); }
    // Why the folder `name` inside the folder `parent` (its bytes, ending in "/") is left out, or
    // Reason::None.
    Reason reasonFor(QByteArrayView parent, QByteArrayView name) const;

private:
    std::vector<QByteArray> m_names;
    std::vector<QByteArray> m_paths; // without a "/" at the end
};
