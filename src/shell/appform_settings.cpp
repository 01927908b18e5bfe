// The main window's settings: the option boxes, the window's placement, the language file and
// "Reset to Defaults". Every value is written when it changes; nothing is saved on the way out.
#include "shell/appform.h"
#include "common/appstate.h"
#include "common/asciicase.h"
#include "common/buttonsdialog.h"
#include "common/connectguarded.h"
#include "common/errorbox.h"
#include "common/inifile.h"
#include "common/logging.h"
#include "common/settings.h"
#include "localization/catalogue.h"
#include "platform/restart.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QResizeEvent>

namespace {

// One row per option box: its settings key (which knows the box's designed state), its handler.
struct OptionBox {
    QCheckBox *TAppForm::*box;
    const settings::Key &key;
    void (TAppForm::*handler)();
};

const OptionBox kOptionBoxes[] = {
    {&TAppForm::CheckBox3, settings::keys::IncludeSubfolders, &TAppForm::CheckBox3Click},
    {&TAppForm::CheckBox1, settings::keys::CalculateFilesize, &TAppForm::CheckBox1Click},
    {&TAppForm::CheckBox4, settings::keys::ShowIcons, &TAppForm::CheckBox4Click},
    {&TAppForm::CheckBox2, settings::keys::HideInitialPath, &TAppForm::CheckBox2Click},
    {&TAppForm::CheckBox6, settings::keys::HideFileExtension, &TAppForm::CheckBox6Click},
};

} // namespace

// ---- option boxes ----

void TAppForm::connectOptions()
{
    // Each box writes its key on every change of state, by the user or by the program.
    for (const OptionBox &option : kOptionBoxes)
        connectGuarded(this->*option.box, &QCheckBox::toggled, this, option.handler);
}

void TAppForm::readOptions()
{
    const IniFile &ini = *m_appState.SettingsIni;
    for (const OptionBox &option : kOptionBoxes)
        (this->*option.box)->setChecked(settings::readOption(ini, option.key));
}

void TAppForm::writeOption(QCheckBox *box)
{
    if (!m_appState.SettingsIni) {
        // Before the start-up routine opened the settings, the boxes only take their designed state.
        qCDebug(lcShell) << "option not stored: no settings file yet" << box->objectName();
        return;
    }
    for (const OptionBox &option : kOptionBoxes) {
        if (this->*option.box == box)
            m_appState.SettingsIni->writeString(SettingsSection, option.key,
                                                box->isChecked() ? settings::OptionOn : settings::OptionOff);
    }
}

void TAppForm::CheckBox1Click()
{
    writeOption(CheckBox1);
}
void TAppForm::CheckBox2Click()
{
    writeOption(CheckBox2);
}
void TAppForm::CheckBox3Click()
{
    writeOption(CheckBox3);
}
void TAppForm::CheckBox4Click()
{
    writeOption(CheckBox4);
}
void TAppForm::CheckBox6Click()
{
    writeOption(CheckBox6);
}

// ---- the custom file types ----

// Stored as typed; the settings file keeps one key per line, so a line break typed in the editor is
// stored as a blank (see IniFile::sanitizeValue) and the next start reads what the file holds.
void TAppForm::storeCustomFileTypes(const QString &typed)
{
    if (m_appState.SettingsIni)
        m_appState.SettingsIni->writeString(SettingsSection, settings::keys::Custom, typed);
    CustomFileTypes = asciiLower(typed);
}

// ---- the folders to leave out ----

// Stored as the editor hands it over; the next search follows it.
void TAppForm::storeLeaveOutFolders(const QString &list)
{
    if (m_appState.SettingsIni)
        m_appState.SettingsIni->writeString(SettingsSection, settings::keys::LeaveOut, list);
    LeaveOutFolders = list;
}

// ---- language and reset ----

void TAppForm::SetLanguageFile(const QString &Filename)
{
    if (m_appState.SettingsIni)
        m_appState.SettingsIni->writeString(SettingsSection, settings::keys::LanguageFile, Filename);
}

void TAppForm::ResettoDefaults1Click()
{
    if (!confirmRemoval(m_catalogue.TranslateString(
            QStringLiteral("All settings will be erased and the program restarted. Continue?"))))
        return;
    // Without a settings object (the start could not finish) there is no settings file of ours to
    // remove; the folder name would be empty and the name would reach the working folder's file.
    if (m_appState.SettingsIni)
        QFile::remove(m_appState.SettingsIni->fileName());
    QApplication::processEvents();
    platform::startNewInstance();
    QApplication::quit();
}

// ---- placement ----

void TAppForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    runGuarded([this] { FormResize(); });
}

void TAppForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        runGuarded([this] { FormResize(); });
}

void TAppForm::FormResize()
{
    // Nothing is written while the saved placement is being applied, nor for a minimized window.
    if (!m_appState.PlacementLoaded || !m_appState.SettingsIni || (windowState() & Qt::WindowMinimized))
        return;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        m_appState.SettingsIni->writeString(SettingsSection, settings::keys::WindowState, settings::StateMaximized);
        return;
    }
    const QRect outer = frameGeometry();
    m_appState.SettingsIni->writeValues(SettingsSection, {
                                                             {settings::keys::Left, QString::number(outer.left())},
                                                             {settings::keys::Top, QString::number(outer.top())},
                                                             {settings::keys::Height, QString::number(outer.height())},
                                                             {settings::keys::Width, QString::number(outer.width())},
                                                             {settings::keys::WindowState, settings::StateNormal},
                                                         });
}

void TAppForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The status bar always sits below every other area: QMainWindow keeps it at the bottom edge.
    if (PendingOuterSize.isEmpty())
        return;
    applyOuterSize();
    // Some window systems add the frame only after the window is mapped: measure once more then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            applyOuterSize();
            PendingOuterSize = QSize();
        },
        Qt::QueuedConnection);
}

// Gives the window the stored outer size, frame included, so that a restart opens it exactly as
// large as it was left instead of growing by the frame each time.
void TAppForm::applyOuterSize()
{
    if (PendingOuterSize.isEmpty() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QSize frame = frameGeometry().size() - geometry().size();
    if (size() + frame != PendingOuterSize)
        resize(PendingOuterSize - frame);
}

// ---- status bar ----

void TAppForm::setStatusText(int panel, const QString &text)
{
    (panel == 0 ? StatusPanel0 : StatusPanel1)->setText(text);
}

QString TAppForm::statusText(int panel) const
{
    return (panel == 0 ? StatusPanel0 : StatusPanel1)->text();
}
