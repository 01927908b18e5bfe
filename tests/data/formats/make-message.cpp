// Writes message.msg: an Outlook message as the compound file Outlook saves, through libgsf's
// compound-file writer, with report.docx (from ../content) attached. Not built with the project:
//   g++ -std=c++20 -fPIC make-message.cpp $(pkg-config --cflags --libs libgsf-1 Qt6Core) && ./a.out
#include <gsf/gsf.h>
#include <QFile>
#include <QString>
#include <stdexcept>
QByteArray fixtureBytes()
{
    QFile f("report.docx");
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
// An Outlook message as the compound file Outlook saves: its properties as streams named by tag
// (UTF-16 text), an attachment in a folder of its own. Written by libgsf's compound-file writer.
void writeOutlookMessage(const QString &path)
{
    gsf_init();
    GError *error = nullptr;
    GsfOutput *file = gsf_output_stdio_new(QFile::encodeName(path).constData(), &error);
    if (!file)
        throw std::runtime_error("cannot write the message");
    GsfOutfile *message = gsf_outfile_msole_new(file);
    const auto stream = [](GsfOutfile *folder, const char *name, const QByteArray &bytes) {
        GsfOutput *child = gsf_outfile_new_child(folder, name, FALSE);
        gsf_output_write(child, size_t(bytes.size()), reinterpret_cast<const guint8 *>(bytes.constData()));
        gsf_output_close(child);
        g_object_unref(child);
    };
    const auto utf16 = [](const QString &text) {
        return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    GsfOutput *names = gsf_outfile_new_child(message, "__nameid_version1.0", TRUE);
    gsf_output_close(names);
    g_object_unref(names);
    stream(message, "__properties_version1.0", QByteArray(32, '\0'));
    stream(message, "__substg1.0_0037001F", utf16(QStringLiteral("Quarterly orchard figures")));
    stream(message, "__substg1.0_0C1A001F", utf16(QStringLiteral("Hedda Blom")));
    stream(message, "__substg1.0_0C1F001F", utf16(QStringLiteral("hedda@example.org")));
    stream(message, "__substg1.0_0E04001F", utf16(QStringLiteral("Ivo Marsh")));
    stream(message, "__substg1.0_1000001F", utf16(QStringLiteral("The pear harvest doubled this year.")));
    GsfOutput *attachment = gsf_outfile_new_child(message, "__attach_version1.0_#00000000", TRUE);
    stream(GSF_OUTFILE(attachment), "__substg1.0_3707001F", utf16(QStringLiteral("report.docx")));
    stream(GSF_OUTFILE(attachment), "__substg1.0_37010102", fixtureBytes());
    gsf_output_close(attachment);
    g_object_unref(attachment);
    gsf_output_close(GSF_OUTPUT(message));
    g_object_unref(message);
    g_object_unref(file);
}

int main()
{
    writeOutlookMessage("message.msg");
}
