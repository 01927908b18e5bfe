#pragma once
#include <QString>
#include <QStringList>

// What the feedback window sends, built without the window.
namespace feedback {

inline const QString LikeText = QStringLiteral("I like it!");
inline const QString DislikeText = QStringLiteral("I dislike it!");
constexpr int SendLimitMs = 3000;

// The English choice text, followed by the shown caption in parentheses when it was translated.
QString choiceText(const QString &english, const QString &caption);
// The typed text without surrounding white space and line breaks.
QString trimmedText(const QString &text);
// The chosen text and a carriage return in front of the message; the message alone without a choice.
QString composeFeedback(bool likeSelected, bool dislikeSelected, const QString &likeText, const QString &dislikeText,
                        const QString &message);
// The form of the feedback endpoint; "email=" only when an address was given.
QStringList feedbackFields(const QString &appTitle, const QString &appVersion, const QString &feedbackText,
                           const QString &email);
// The service received the feedback when its answer, trimmed, is exactly "OK".
bool answerAccepted(const QString &answer);

} // namespace feedback
