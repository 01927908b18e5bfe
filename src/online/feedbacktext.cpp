/*
 * Builds the text and form fields of a feedback post from plain values, so the window's rules can
 * run without widgets.
 */
#include "online/feedbacktext.h"

namespace feedback {

QString choiceText(const QString &english, const QString &caption)
{
    return caption == english ? english : english + QStringLiteral(" (") + caption + QLatin1Char(')');
}

QString trimmedText(const QString &text)
{
    return text.trimmed();
}

QString composeFeedback(bool likeSelected, bool dislikeSelected, const QString &likeText, const QString &dislikeText,
                        const QString &message)
{
    // Like wins when both flags are set; the choice is joined to the message by a lone carriage
    // return.
    if (likeSelected)
        return likeText + QLatin1Char('\r') + message;
    if (dislikeSelected)
        return dislikeText + QLatin1Char('\r') + message;
    return message;
}

QStringList feedbackFields(const QString &appTitle, const QString &appVersion, const QString &feedbackText,
                           const QString &email)
{
    QStringList fields{QStringLiteral("cmd=feedback"), QStringLiteral("appname=") + appTitle,
                       QStringLiteral("version=") + appVersion, QStringLiteral("feedback=") + feedbackText};
    if (!email.isEmpty())
        fields.append(QStringLiteral("email=") + email);
    return fields;
}

bool answerAccepted(const QString &answer)
{
    // " OK\n" counts as accepted; "ok" or "OK." does not.
    return answer.trimmed() == QLatin1String("OK");
}

} // namespace feedback
