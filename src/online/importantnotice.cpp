#include "online/importantnotice.h"
#include "common/dialogs.h"

namespace {

// A notice is a sentence or two; a longer text is cut so that no answer can make the box huge.
constexpr qsizetype MaxNoticeCharacters = 2000;

dialogs::Request importantRequest(const QString &title, const QString &text)
{
    dialogs::Request request;
    request.name = QStringLiteral("ImportantBox");
    request.icon = QMessageBox::Warning;
    request.title = title;
    request.text = text.size() > MaxNoticeCharacters ? text.left(MaxNoticeCharacters) + QChar(0x2026) : text;
    // The text comes from the network: shown as it is, never as markup with links to open.
    request.textFormat = Qt::PlainText;
    return request;
}

} // namespace

void showImportantNotice(const QString &title, const QString &text, std::function<void()> closed)
{
    dialogs::notice(importantRequest(title, text), std::move(closed));
}
