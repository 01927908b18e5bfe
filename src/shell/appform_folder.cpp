// The main window's folder choice: Browse, "Change Directory..." and dropped files and folders.
#include "shell/appform.h"
#include "actions/resultlist.h"
#include "common/appstate.h"
#include "common/connectguarded.h"
#include "common/dialogs.h"
#include "common/errorbox.h"
#include "common/inifile.h"
#include "common/logging.h"
#include "common/settings.h"
#include "localization/catalogue.h"
#include "platform/fileops.h"

#include <QFile>
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTableView>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>

namespace {

// The folder picker opens in the current search folder, so that confirming at once keeps that folder.
dialogs::Request folderRequest(const QString &startFolder, const Catalogue &catalogue)
{
    dialogs::Request request;
    request.kind = dialogs::Kind::Folder;
    request.name = QStringLiteral("FolderDialog");
    request.title = catalogue.TranslateString(QStringLiteral("Select folder:"));
    request.fileName = startFolder;
    request.acceptText = catalogue.TranslateString(QStringLiteral("Select"));
    return request;
}

// The folder of a file path: up to its last "/", without that "/" unless it is the root.
QString folderOfFile(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

void showNotValidFile(QWidget *parent, const QString &path)
{
    // Shown untranslated, as the drop's own error.
    dialogs::Request request;
    request.name = QStringLiteral("DropErrorBox");
    request.title = QStringLiteral("Error");
    request.text = QStringLiteral("Not a valid file: ") + path;
    request.icon = QMessageBox::Critical;
    dialogs::message(request, {QMessageBox::Ok}, parent);
}

// Red that stands out from the label's background, light or dark.
QColor warningColour(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? QColor(0xFF, 0x6B, 0x6B) : QColor(0xC0, 0x1C, 0x28);
}

} // namespace

void TAppForm::connectFolderChoice()
{
    // A folder name is shown as it is, never read as markup.
    Label3->setTextFormat(Qt::PlainText);
    connectGuarded(ButtonBrowse, &QPushButton::clicked, this, &TAppForm::ButtonBrowseClick);
    connectGuarded(ChangeDirectory1, &QAction::triggered, this, &TAppForm::ChangeDirectory1Click);
}

void TAppForm::ButtonBrowseClick()
{
    const QString chosen = dialogs::folderName(this, folderRequest(SearchFolder, m_catalogue));
    if (chosen.isEmpty())
        return;
    SearchFolder = chosen;
    AddMyFolder(SearchFolder);
}

void TAppForm::ChangeDirectory1Click()
{
    // Browse is disabled while a search runs; the menu item follows it.
    if (ButtonBrowse->isEnabled())
        ButtonBrowseClick();
}

void TAppForm::AddMyFolder(const QString &Str)
{
    if (Str.trimmed().isEmpty())
        return;
    QString folder = Str;
    // The root "/" keeps its only character.
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (m_appState.SettingsIni)
        m_appState.SettingsIni->writeString(SettingsSection, settings::keys::LastFolder, folder);
    Label3->setText(folder);
    if (showFolderState(folder))
        Label3->setToolTip(folder);
}

// A folder that is not there is said so at once, rather than by a search that finds nothing. A
// folder whose file system does not answer within a moment (a share gone away) counts as there: the
// window never waits for it, and the walk copes with a share that does not answer.
bool TAppForm::showFolderState(const QString &folder)
{
    const bool exists = platform::isExistingFolderWithin(QFile::encodeName(folder), std::chrono::milliseconds(250))
                            .value_or(true);
    if (exists && FolderMissingShown) {
        Label3->setPalette(QPalette()); // the window's colours again
        Label3->setToolTip(QString());
    } else if (!exists) {
        QPalette warning = Label3->palette();
        warning.setColor(QPalette::WindowText, warningColour(warning));
        Label3->setPalette(warning);
        Label3->setToolTip(m_catalogue.TranslateString(QStringLiteral("This folder does not exist")));
    }
    FolderMissingShown = !exists;
    return exists;
}

// A drag that started in our own list is never a drop: its rows would become the search folder.
bool TAppForm::isDropFromOutside(const QDropEvent *event) const
{
    return !isDragFromList(event->source(), m_resultList->ListView1);
}

bool TAppForm::isDragFromList(const QObject *source, const QWidget *list)
{
    for (const QObject *part = source; part; part = part->parent())
        if (part == list)
            return true;
    return false;
}

void TAppForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() && isDropFromOutside(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TAppForm::dropEvent(QDropEvent *event)
{
    if (!isDropFromOutside(event)) {
        event->ignore();
        return;
    }
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    // Handled once the drop has completed, so that a message box about one path never keeps the
    // program the files came from waiting for the end of the drag.
    QMetaObject::invokeMethod(
        this, [this, urls] { runGuarded([this, urls] { WMDropFiles(urls); }); }, Qt::QueuedConnection);
}

void TAppForm::WMDropFiles(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (url.isEmpty())
            return; // nothing more to fetch from this drop
        try {
            dropOnePath(url);
        } catch (...) {
            // A failure with one path leaves the others to be handled.
            qCDebug(lcShell) << "dropped path skipped after a failure:" << url.toDisplayString();
        }
    }
}

void TAppForm::dropOnePath(const QUrl &url)
{
    // Only local files can be searched; anything else is reported by its address (without a
    // password that it may carry).
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
    const QFileInfo info(path);
    if (url.isLocalFile() && !path.isEmpty() && info.isDir()) {
        Label3->setText(path);
        SearchFolder = Label3->text();
        showFolderState(SearchFolder);
    } else if (url.isLocalFile() && !path.isEmpty() && info.exists()) {
        Label3->setText(folderOfFile(path));
        SearchFolder = Label3->text();
        showFolderState(SearchFolder);
    } else {
        showNotValidFile(this, path);
    }
}
