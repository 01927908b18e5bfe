/*
 * Stores a result file's path as a shared folder plus a name that lives inline when it is short
 * ASCII, or else in one malloc'd block holding the decoded UTF-16 text followed by the raw bytes.
 * The copy and move members, setNameBytes and freeName keep m_nameOnHeap telling which union
 * member is live, so only one row ever frees a given block. Setters go through setNameBytes, which
 * frees any old block first. Readers build the path, the name text or the caption parts from
 * whichever storage the flags name, reading ASCII bytes as Latin-1 without decoding.
 */
#include "search/rowpath.h"

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Eight bytes at a time: this runs for every file found.
bool isAscii(const char *bytes, qsizetype length)
{
    qsizetype i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        // Any byte with its top bit set makes the masked word nonzero; memcpy reads the eight
        // bytes whatever their alignment.
        if (word & 0x8080808080808080ull)
            return false;
    }
    // The 0 to 7 bytes left after the last whole word are checked one at a time.
    for (; i < length; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QString decodedName(const char *bytes, qsizetype length)
{
    // An ASCII byte equals its Latin-1 code point, so fromLatin1 gives the same text as UTF-8
    // decoding, without the decoder.
    if (isAscii(bytes, length))
        return QString::fromLatin1(bytes, length);
    return QFile::decodeName(QByteArray::fromRawData(bytes, length));
}

// A name kept out of the row: how many code units its text has (none for an ASCII name, whose bytes
// are its text), the text, then the bytes.
struct RowPath::NameBlock {
    // Zero for an ASCII name, whose bytes() then start right after this header.
    uint32_t textLength;

    char16_t *text() { return reinterpret_cast<char16_t *>(this + 1); }
    const char16_t *text() const { return reinterpret_cast<const char16_t *>(this + 1); }
    // The bytes follow the text: with textLength 3 they start 4 + 6 = 10 bytes into the block.
    char *bytes() { return reinterpret_cast<char *>(text() + textLength); }
    const char *bytes() const { return reinterpret_cast<const char *>(text() + textLength); }
    static std::size_t sizeFor(uint32_t textLength, qsizetype byteLength)
    {
        // No terminator is stored: 3 code units and 5 bytes need 4 + 6 + 5 = 15 bytes.
        return sizeof(NameBlock) + textLength * sizeof(char16_t) + std::size_t(byteLength);
    }
    static NameBlock *make(const char16_t *text, uint32_t textLength, const char *bytes, qsizetype byteLength)
    {
        // The block's size varies with the name, so it comes from malloc; a failed allocation
        // still surfaces as bad_alloc.
        auto *block = static_cast<NameBlock *>(std::malloc(sizeFor(textLength, byteLength)));
        if (!block)
            throw std::bad_alloc();
        block->textLength = textLength;
        std::memcpy(block->text(), text, textLength * sizeof(char16_t));
        std::memcpy(block->bytes(), bytes, std::size_t(byteLength));
        return block;
    }
};

RowPath::RowPath(const RowPath &other)
    : m_folder(other.m_folder)
{
    // The folder reference is shared, while a heap name gets a block of its own, so each row frees
    // only its own.
    copyNameFrom(other);
}

RowPath::RowPath(RowPath &&other) noexcept
    : m_folder(std::move(other.m_folder))
    , m_nameLength(std::exchange(other.m_nameLength, 0))
    , m_nameAscii(other.m_nameAscii)
    , m_nameOnHeap(other.m_nameOnHeap)
{
    // Copying all 32 bytes carries whichever union member is live, the block pointer included;
    // other is then left an empty inline name, so its destructor frees nothing.
    std::memcpy(m_local, other.m_local, kLocalBytes);
    other.m_nameAscii = true;
    other.m_nameOnHeap = false;
}

RowPath &RowPath::operator=(const RowPath &other)
{
    // Without this check freeName would free the very block copyNameFrom then reads.
    if (this != &other) {
        freeName();
        m_folder = other.m_folder;
        copyNameFrom(other);
    }
    return *this;
}

RowPath &RowPath::operator=(RowPath &&other) noexcept
{
    if (this != &other) {
        freeName();
        m_folder = std::move(other.m_folder);
        std::memcpy(m_local, other.m_local, kLocalBytes);
        m_nameLength = std::exchange(other.m_nameLength, 0);
        m_nameAscii = other.m_nameAscii;
        m_nameOnHeap = other.m_nameOnHeap;
        other.m_nameAscii = true;
        other.m_nameOnHeap = false;
    }
    return *this;
}

void RowPath::copyNameFrom(const RowPath &other)
{
    m_nameLength = other.m_nameLength;
    m_nameAscii = other.m_nameAscii;
    m_nameOnHeap = other.m_nameOnHeap;
    // An inline name copies only its m_nameLength bytes; the rest of m_local keeps whatever it
    // held.
    if (!m_nameOnHeap) {
        std::memcpy(m_local, other.m_local, m_nameLength);
        return;
    }
    const NameBlock *from = other.m_block;
    m_block = NameBlock::make(from->text(), from->textLength, from->bytes(), m_nameLength);
}

void RowPath::freeName()
{
    // Resets to an empty inline ASCII name, so a second call, or the destructor after one, frees
    // nothing twice.
    if (m_nameOnHeap)
        std::free(m_block);
    m_nameOnHeap = false;
    m_nameAscii = true;
    m_nameLength = 0;
}

const char *RowPath::nameData() const
{
    return m_nameOnHeap ? m_block->bytes() : m_local;
}

void RowPath::setNameBytes(const char *name, qsizetype length)
{
    freeName();
    m_nameLength = uint32_t(length);
    m_nameAscii = isAscii(name, length);
    // Only a name that is ASCII and at most 32 bytes stays inline: a 40-byte ASCII name, or a
    // 5-byte name with an accented letter, gets a block.
    if (m_nameAscii && length <= kLocalBytes) {
        if (length > 0) // an empty name may come without data, and memcpy takes no null pointer
            std::memcpy(m_local, name, std::size_t(length));
        return;
    }
    // An ASCII block stores no text (textLength 0), since its bytes are read as Latin-1.
    const QString text = m_nameAscii ? QString() : decodedName(name, length);
    m_block = NameBlock::make(reinterpret_cast<const char16_t *>(text.constData()), uint32_t(text.size()), name,
                              length);
    // Set only after make returns, so a throw leaves the empty inline name freeName made.
    m_nameOnHeap = true;
}

void RowPath::setName(RowFolderRef folder, const char *name, qsizetype length)
{
    m_folder = std::move(folder);
    setNameBytes(name, length);
}

void RowPath::setPathBytes(QByteArrayView bytes)
{
    // For "/home/a/x.txt" slash is 7: the folder is "/home/a/" and the name the 5 bytes "x.txt";
    // with no slash the whole path is the name.
    const qsizetype slash = bytes.lastIndexOf('/');
    if (slash < 0) {
        m_folder.reset();
    } else {
        // Each call makes a new folder object, shared only by copies of this row, whereas setName
        // takes one the caller shares.
        const QByteArray folder = bytes.first(slash + 1).toByteArray();
        const QString text = decodedName(folder.constData(), folder.size());
        m_folder = makeRowFolder(text, folder);
    }
    // slash + 1 first: an empty path has no data, and null - 1 is undefined even when 1 follows.
    setNameBytes(bytes.data() + (slash + 1), bytes.size() - slash - 1);
}

void RowPath::setPath(const QString &text)
{
    setPathBytes(QFile::encodeName(text));
}

QByteArray RowPath::pathBytes() const
{
    QByteArray bytes;
    bytes.reserve((m_folder ? m_folder->bytes.size() : 0) + qsizetype(m_nameLength));
    if (m_folder)
        bytes.append(m_folder->bytes);
    bytes.append(nameData(), qsizetype(m_nameLength));
    return bytes;
}

QString RowPath::nameText() const
{
    // An inline name is always ASCII, so Latin-1 reads it exactly.
    if (!m_nameOnHeap)
        return QString::fromLatin1(m_local, qsizetype(m_nameLength));
    if (m_nameAscii)
        return QString::fromLatin1(m_block->bytes(), qsizetype(m_nameLength));
    return QString(reinterpret_cast<const QChar *>(m_block->text()), qsizetype(m_block->textLength));
}

QString RowPath::path() const
{
    if (!m_folder)
        return nameText();
    QString text;
    text.reserve(m_folder->text.size() + qsizetype(m_nameLength));
    text.append(m_folder->text);
    if (m_nameAscii)
        text.append(QLatin1StringView(nameData(), qsizetype(m_nameLength)));
    else
        text.append(QStringView(m_block->text(), qsizetype(m_block->textLength)));
    return text;
}

CaptionParts RowPath::captionParts(bool hidePath, bool hideExtension) const
{
    CaptionParts parts;
    if (!hidePath && m_folder)
        parts.folder = m_folder->text;
    qsizetype length = 0;
    if (m_nameAscii) {
        parts.latin1 = nameData();
        length = qsizetype(m_nameLength);
        if (hideExtension) {
            // The length check keeps memrchr off an empty name; "a.tar.gz" becomes "a.tar", a name
            // without a dot stays whole, ".bashrc" becomes empty.
            const void *dot = length > 0 ? ::memrchr(parts.latin1, '.', std::size_t(length)) : nullptr;
            if (dot)
                length = static_cast<const char *>(dot) - parts.latin1;
        }
    } else {
        parts.utf16 = m_block->text();
        length = qsizetype(m_block->textLength);
        if (hideExtension) {
            const qsizetype dot = QStringView(parts.utf16, length).lastIndexOf(u'.');
            if (dot >= 0)
                length = dot;
        }
    }
    // The parts point into this row's own storage and its folder, so they hold only while the row
    // is unchanged.
    parts.nameLength = length;
    return parts;
}
