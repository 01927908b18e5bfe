#pragma once
#include <QString>
#include <cstdint>

// The twelve strings of an executable's version block, in block order.
struct TEXEVersionData {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
    // The fixed file version: major, minor, release, build.
    uint16_t FixedVersion[4] = {0, 0, 0, 0};
};

// Reads the version block embedded in the executable FileName. Raises std::runtime_error when the
// file cannot be read or carries no block; a missing string inside the block is not an error.
TEXEVersionData GetEXEVersionData(const QString &FileName);

// "%d.%d" of the fixed file version's major and minor number.
QString versionText(const TEXEVersionData &data);
