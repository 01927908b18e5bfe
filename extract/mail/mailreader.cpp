#include "mail/mailreader.h"

// Before any Qt header: GLib names a member "signals", which Qt defines as a keyword.
#include <gmime/gmime.h>

#include "bytestream.h"
#include "codepage.h"
#include "contentcore/textsink.h"
#include "contentcore/utf8.h"
#include "documentinput.h"
#include "html/htmlreader.h"
#include "nesting.h"
#include "notreadable.h"
#include "paragraphwriter.h"
#include "plaintextreader.h"

#include <QStringDecoder>

#include <cctype>
#include <iconv.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace mail {

namespace {

// Parts inside parts beyond this are passed over: real mail nests a handful deep.
constexpr int PartDepth = 64;

template <typename T> struct Unref {
    void operator()(T *object) const { g_object_unref(object); }
};
template <typename T> using Ref = std::unique_ptr<T, Unref<T>>;

struct GFree {
    void operator()(char *text) const { g_free(text); }
};

std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The header lines at the start of text, lowered names; stops at the first line that is none.
std::vector<std::string> headerNames(std::string_view text)
{
    std::vector<std::string> names;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (end == std::string_view::npos && text.size() >= 4096)
            break; // cut by the end of the first bytes
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            break;
        if (line[0] == ' ' || line[0] == '\t') {
            if (names.empty())
                return {};
        } else {
            const size_t colon = line.find(':');
            if (colon == 0 || colon == std::string_view::npos)
                return names.size() >= 2 ? names : std::vector<std::string>{};
            for (const char c : line.substr(0, colon))
                if (c <= ' ' || c > '~')
                    return names.size() >= 2 ? names : std::vector<std::string>{};
            names.push_back(lowered(line.substr(0, colon)));
        }
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return names;
}

bool contains(const std::vector<std::string> &names, std::string_view name)
{
    for (const std::string &n : names)
        if (n == name)
            return true;
    return false;
}

// Text of a part's charset into UTF-8; an unknown charset reads as Windows-1252 where the bytes
// are no UTF-8.
std::string toUtf8(std::string_view bytes, const char *charset)
{
    const std::string name = charset ? lowered(charset) : std::string();
    if (name.empty() || name == "utf-8" || name == "us-ascii" || name == "utf8") {
        if (isValidUtf8(bytes))
            return std::string(bytes);
    } else if (name != "iso-8859-1" && name != "windows-1252") {
        QStringDecoder decoder(name.c_str());
        if (decoder.isValid()) {
            const QByteArray utf8 = QString(decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size()))))
                                        .toUtf8();
            return std::string(utf8.constData(), size_t(utf8.size()));
        }
    }
    std::string out;
    CodePageDecoder(1252).append(bytes, out);
    return out;
}

// The decoded bytes of a leaf part (its transfer encoding undone).
std::string partBytes(GMimePart *part)
{
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (!content)
        return {};
    Ref<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, out.get());
    GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return std::string(reinterpret_cast<const char *>(array->data), array->len);
}

class MessageReader {
public:
    MessageReader(TextSink &sink, NestingBudget &budget)
        : m_sink(sink)
        , m_budget(budget)
    {
    }

    void readMessage(GMimeMessage *message, int depth)
    {
        readHeaders(message);
        if (GMimeObject *body = g_mime_message_get_mime_part(message))
            readPart(body, depth + 1);
    }

private:
    void readHeaders(GMimeMessage *message)
    {
        ParagraphWriter writer(m_sink);
        auto line = [&writer](const char *name, const char *value) {
            if (!value || !*value)
                return;
            writer.put(name);
            writer.put(value);
            writer.endParagraph();
        };
        for (const auto &[name, type] :
             {std::pair{"From: ", GMIME_ADDRESS_TYPE_FROM}, std::pair{"To: ", GMIME_ADDRESS_TYPE_TO},
              std::pair{"Cc: ", GMIME_ADDRESS_TYPE_CC}}) {
            InternetAddressList *list = g_mime_message_get_addresses(message, type);
            if (list && internet_address_list_length(list) > 0) {
                std::unique_ptr<char, GFree> text(internet_address_list_to_string(list, nullptr, FALSE));
                line(name, text.get());
            }
        }
        line("Subject: ", g_mime_message_get_subject(message));
        line("Date: ", g_mime_object_get_header(GMIME_OBJECT(message), "Date"));
        writer.finish();
    }

    void readPart(GMimeObject *part, int depth)
    {
        if (m_sink.done())
            return;
        if (depth > PartDepth) {
            m_budget.notePassedOver("parts nested too deeply");
            return;
        }
        if (GMIME_IS_MULTIPART(part)) {
            GMimeMultipart *multipart = GMIME_MULTIPART(part);
            const int count = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < count && !m_sink.done(); ++i)
                readPart(g_mime_multipart_get_part(multipart, i), depth + 1);
        } else if (GMIME_IS_MESSAGE_PART(part)) {
            if (GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part)))
                readMessage(inner, depth + 1);
        } else if (GMIME_IS_PART(part)) {
            readLeaf(GMIME_PART(part));
        }
    }

    void readLeaf(GMimePart *part)
    {
        GMimeContentType *type = g_mime_object_get_content_type(GMIME_OBJECT(part));
        const char *filename = g_mime_part_get_filename(part);
        const bool attachment = g_mime_part_is_attachment(part) || (filename && *filename);
        const std::string bytes = partBytes(part);
        m_budget.countUnpacked(bytes.size());
        if (!attachment && type && g_mime_content_type_is_type(type, "text", "html")) {
            ByteStream stream{std::string_view(bytes)};
            html::HtmlOptions options;
            if (const char *charset = g_mime_content_type_get_parameter(type, "charset"))
                options.charset = charset;
            html::readHtml(stream, m_sink, options);
        } else if (!attachment && (!type || g_mime_content_type_is_type(type, "text", "*"))) {
            const std::string utf8 = toUtf8(bytes, type ? g_mime_content_type_get_parameter(type, "charset") : nullptr);
            ByteStream stream{std::string_view(utf8)};
            readPlainText(stream, m_sink);
        } else {
            m_budget.countMember();
            readMember("attachment " + std::string(filename && *filename ? filename : "(unnamed)"), bytes, m_sink,
                       m_budget);
        }
    }

    TextSink &m_sink;
    NestingBudget &m_budget;
};

Ref<GMimeStream> streamOf(const DocumentInput &input)
{
    if (input.inMemory())
        return Ref<GMimeStream>(g_mime_stream_mem_new_with_buffer(input.bytes().data(), input.bytes().size()));
    // GMime reads from the descriptor's own position on: the start.
    const int fd = dup(input.fd());
    if (fd < 0)
        throw ReadFailure("too many open files");
    lseek(fd, 0, SEEK_SET);
    GMimeStream *stream = g_mime_stream_mmap_new(fd, PROT_READ, MAP_PRIVATE);
    if (!stream) {
        close(fd);
        throw ReadFailure("cannot be read");
    }
    return Ref<GMimeStream>(stream);
}

std::string subjectOf(GMimeMessage *message)
{
    const char *subject = g_mime_message_get_subject(message);
    return subject ? std::string(subject) : std::string();
}

} // namespace

void setUpMail()
{
    g_mime_init();
    // Converters stay open (and reachable) for the life of the reader, so their modules stay loaded.
    static auto &open = *new std::vector<iconv_t>;
    for (const char *charset :
         {"ISO-8859-1", "ISO-8859-2", "ISO-8859-15", "WINDOWS-1250", "WINDOWS-1251", "WINDOWS-1252", "KOI8-R",
          "ISO-2022-JP", "SHIFT_JIS", "EUC-JP", "GB2312", "GBK", "GB18030", "BIG5", "EUC-KR", "UTF-16", "UTF-7"}) {
        const iconv_t converter = iconv_open("UTF-8", charset);
        if (converter != iconv_t(-1))
            open.push_back(converter);
        const iconv_t back = iconv_open(charset, "UTF-8");
        if (back != iconv_t(-1))
            open.push_back(back);
    }
    const char message[] = "From: a@b\r\nSubject: =?iso-8859-1?q?gr=FC=DFe?=\r\n\r\nx\r\n";
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(message, sizeof message - 1));
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    Ref<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
}

bool looksLikeMailbox(std::string_view first)
{
    if (!first.starts_with("From "))
        return false;
    const size_t end = first.find('\n');
    return end != std::string_view::npos && !headerNames(first.substr(end + 1)).empty();
}

bool looksLikeMessage(std::string_view first)
{
    const std::vector<std::string> names = headerNames(first);
    if (!contains(names, "from"))
        return false;
    for (const char *name : {"date", "message-id", "received", "mime-version", "subject", "return-path"})
        if (contains(names, name))
            return true;
    return false;
}

void readMail(const DocumentInput &input, bool mailbox, TextSink &sink, NestingBudget &budget)
{
    static const bool initialised = (g_mime_init(), true);
    (void)initialised;
    Ref<GMimeStream> stream = streamOf(input);
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), mailbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
    int number = 0;
    while (!sink.done() && !g_mime_parser_eos(parser.get())) {
        Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
        if (!message) {
            if (number == 0)
                throw NotReadable("damaged");
            break;
        }
        ++number;
        if (mailbox) {
            // Messages are not members: a mailbox of years holds far more than an archive may.
            PlacePrefix place("message " + std::to_string(number) + ": " + subjectOf(message.get()), sink, budget);
            MessageReader(place, budget).readMessage(message.get(), 0);
        } else {
            MessageReader(sink, budget).readMessage(message.get(), 0);
            break;
        }
    }
}

} // namespace mail
