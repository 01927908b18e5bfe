// The main window's text cache: with "Remember Document Text" on (the default) content searches keep
// the text they read in the user's cache folder, so a repeated search over unchanged documents needs
// no reader; "Forget Remembered Text and Searches" empties it and the content box's history. The
// choice is stored like the option boxes.
#include "shell/appform.h"
#include "common/appstate.h"
#include "common/connectguarded.h"
#include "common/inifile.h"
#include "common/settings.h"
#include "content/contentsearch.h"
#include "content/textcache.h"

#include <QAction>

void TAppForm::connectTextCache()
{
    m_textCache = std::make_unique<TextCache>(); // the file is opened on first use
    connectGuarded(RememberText1, &QAction::triggered, this, &TAppForm::RememberText1Click);
    connectGuarded(ForgetText1, &QAction::triggered, this, &TAppForm::ForgetText1Click);
}

void TAppForm::applyRememberText(bool on)
{
    RememberText1->setChecked(on);
    m_textCache->setEnabled(on);
    m_contentSearch->setTextCache(on ? m_textCache.get() : nullptr);
}

void TAppForm::RememberText1Click()
{
    const bool on = RememberText1->isChecked();
    applyRememberText(on);
    if (m_appState.SettingsIni)
        m_appState.SettingsIni->writeString(SettingsSection, settings::keys::RememberText,
                                            on ? settings::OptionOn : settings::OptionOff);
}

// Takes effect at once, also for a search that is running: it goes on with an empty cache. The
// texts searched are as private as the documents' text: they go too.
void TAppForm::ForgetText1Click()
{
    m_textCache->forget();
    forgetContentHistory();
}
