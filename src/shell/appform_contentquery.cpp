// The content box: the rules of a query in its tool tip, Settings > "Match Accents Exactly", and
// the texts searched before, offered by the Down key, by the box's arrow and by completion while
// typing. The history is kept in the settings and forgotten with the remembered text.
#include "shell/appform.h"
#include "common/appstate.h"
#include "common/connectguarded.h"
#include "common/inifile.h"
#include "common/settings.h"
#include "contentcore/contentquery.h"
#include "search/contenthistory.h"

#include <QAction>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStringListModel>
#include <QStyle>

namespace {

// Settings > Match Accents Exactly: every word matches only with the accents typed.
const settings::Key MatchAccents{QStringLiteral("MatchAccents"), settings::OptionOff};
// The content box's history (see ContentHistory::encoded).
const settings::Key ContentHistoryKey{QStringLiteral("ContentHistory"), QString()};

// Down in the box opens the history while no list is open; there Down moves through it.
class DownKeyOpensHistory : public QObject {
public:
    DownKeyOpensHistory(QLineEdit *edit, std::function<void()> open)
        : QObject(edit)
        , m_open(std::move(open))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Down
            || static_cast<QKeyEvent *>(event)->modifiers() != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        m_open();
        return true;
    }

private:
    std::function<void()> m_open;
};

} // namespace

void TAppForm::connectContentQuery()
{
    m_contentHistory = std::make_unique<ContentHistory>();
    m_contentHistoryModel = new QStringListModel(this);
    auto *completer = new QCompleter(m_contentHistoryModel, this);
    completer->setObjectName(QStringLiteral("ContentHistoryCompleter"));
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    ContentEdit->setCompleter(completer);
    ContentHistoryButton = ContentEdit->addAction(style()->standardIcon(QStyle::SP_ArrowDown),
                                                  QLineEdit::TrailingPosition);
    ContentHistoryButton->setObjectName(QStringLiteral("ContentHistoryButton"));
    ContentHistoryButton->setVisible(false);
    ContentHistoryMenu = new QMenu(ContentEdit);
    ContentHistoryMenu->setObjectName(QStringLiteral("ContentHistoryMenu"));
    connectGuarded(ContentHistoryButton, &QAction::triggered, this, &TAppForm::showContentHistory);
    new DownKeyOpensHistory(ContentEdit, [this] { runGuarded([this] { showContentHistory(); }); });
    connectGuarded(MatchAccents1, &QAction::triggered, this, &TAppForm::MatchAccents1Click);
}

// From the settings file, at start.
void TAppForm::readContentQuerySettings()
{
    const IniFile &ini = *m_appState.SettingsIni;
    MatchAccents1->setChecked(settings::readOption(ini, MatchAccents));
    *m_contentHistory = ContentHistory::decoded(settings::readValue(ini, ContentHistoryKey));
    showContentHistoryEntries();
}

void TAppForm::MatchAccents1Click()
{
    if (m_appState.SettingsIni)
        m_appState.SettingsIni->writeString(SettingsSection, MatchAccents.name,
                                            MatchAccents1->isChecked() ? settings::OptionOn : settings::OptionOff);
}

ContentQuery TAppForm::typedContentQuery() const
{
    return parseContentQuery(ContentEdit->text().toStdString(), MatchAccents1->isChecked());
}

// Every text searched is remembered, most recent first, and stored at once.
void TAppForm::rememberContentQuery(const QString &text)
{
    m_contentHistory->add(text);
    storeContentHistory();
}

void TAppForm::forgetContentHistory()
{
    m_contentHistory->clear();
    storeContentHistory();
}

void TAppForm::storeContentHistory()
{
    showContentHistoryEntries();
    if (m_appState.SettingsIni)
        m_appState.SettingsIni->writeString(SettingsSection, ContentHistoryKey.name, m_contentHistory->encoded());
}

void TAppForm::showContentHistoryEntries()
{
    m_contentHistoryModel->setStringList(m_contentHistory->entries());
    ContentHistoryButton->setVisible(!m_contentHistory->entries().isEmpty());
}

// The whole history under the box, whatever the box holds; choosing an entry puts it into the box.
void TAppForm::showContentHistory()
{
    if (m_contentHistory->entries().isEmpty() || ContentEdit->completer()->popup()->isVisible())
        return;
    ContentHistoryMenu->clear();
    for (const QString &entry : m_contentHistory->entries()) {
        // The text as it is: an ampersand is no shortcut here.
        QAction *item = ContentHistoryMenu->addAction(QString(entry).replace(QLatin1Char('&'), QStringLiteral("&&")));
        connect(item, &QAction::triggered, ContentEdit, [this, entry] { ContentEdit->setText(entry); });
    }
    ContentHistoryMenu->setMinimumWidth(ContentEdit->width());
    ContentHistoryMenu->popup(ContentEdit->mapToGlobal(QPoint(0, ContentEdit->height())));
}

// The rules of a query, one line each, in the user's language.
QString TAppForm::contentQueryTip() const
{
    const auto tr_ = [this](const char *text) { return m_catalogue.TranslateString(QString::fromUtf8(text)); };
    return QStringList{
        tr_("Documents holding every word, in any order"),
        tr_("Words in double quotes: together, as typed"),
        tr_("budget OR forecast: either word"),
        tr_("-draft: leaves out documents holding it"),
        tr_("A word typed without accents also finds it with accents"),
    }
        .join(QLatin1Char('\n'));
}

QString TAppForm::onlyExclusionsText() const
{
    return m_catalogue.TranslateString(QStringLiteral("Type a word to find, not only words to leave out"));
}
