#pragma once
#include "common/appstate.h"
#include "localization/catalogue.h"

#include <QList>
#include <QMainWindow>
#include <QUrl>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;
class ResultList;
class ContentHistory;
class ContentRows;
class QStringListModel;
struct ContentQuery;
class ContentSearch;
class TextCache;
class SearchController;
class SortArrow;
class TChecker;
class UpdateStore;
struct SearchOptions;
enum class Category : int;
namespace online {
struct UpdateCheckResult;
}

// The main window. Controls keep their designed names as member and object names, so other parts
// of the program and the tests find them by name. The window builds its controls and wires each
// designed handler; the handlers' work lives in the parts it owns and in the areas' own units. The
// result list's controls are the list's own (see resultList()).
class TAppForm : public QMainWindow {
    Q_OBJECT
    // The program's identity and settings file, and its catalogue, which the start-up routine fills
    // and the window hands to the parts and windows that need them; made before anything else.
    AppState m_appState;
    Catalogue m_catalogue;
    const UiTextSourceInForce m_catalogueInForce{&m_catalogue};
    // The parts the window owns; created first, so that the controls below can be placed beside them.
    ResultList *const m_resultList; // the result list, its model, its menus, the export button and its actions

public:
    // `folderObserver`, when given, is called on the walk's thread for each folder a search enters.
    explicit TAppForm(QWidget *parent = nullptr, std::function<void(const QString &)> folderObserver = {});
    ~TAppForm() override;

    // The result list: ListView1, FilterEdit, ButtonExport, their menus and the rows behind them.
    ResultList *resultList() const { return m_resultList; }
    // The program's identity and settings file.
    AppState &appState() { return m_appState; }
    // The catalogue of the window's language; in force (uitext.h) while the window lives.
    Catalogue &catalogue() { return m_catalogue; }

    // Start-up routine: settings, language, captions. Runs once, from the constructor.
    void FormCreate();

    // Folder bar
    QFrame *Panel4 = nullptr;            // the folder bar
    QLabel *Label4 = nullptr;            // "Directory:"
    QPushButton *ButtonBrowse = nullptr; // opens the folder dialog
    QLabel *Label3 = nullptr;            // the search folder
    // Option bar
    QFrame *Panel6 = nullptr;       // the option bar
    QCheckBox *CheckBox3 = nullptr; // Include Subfolders
    QCheckBox *CheckBox1 = nullptr; // Calculate Filesize
    QCheckBox *CheckBox4 = nullptr; // Show Icons
    QCheckBox *CheckBox2 = nullptr; // Hide Initial Path
    QCheckBox *CheckBox6 = nullptr; // Hide File Extension
    // Category buttons
    QFrame *Panel7 = nullptr;         // the column of category buttons
    QToolButton *Button1 = nullptr;   // WORD
    QToolButton *Button2 = nullptr;   // EXCEL
    QToolButton *Button3 = nullptr;   // POWERPOINT
    QToolButton *Button4 = nullptr;   // PDF
    QToolButton *Button5 = nullptr;   // CUSTOMIZED, with PopupMenu3 beside it
    QToolButton *Button6 = nullptr;   // ALL FILES
    QMenu *PopupMenu3 = nullptr;      // the CUSTOMIZED button's menu
    QAction *Edit1 = nullptr;         // "Edit..." the custom file types
    QStatusBar *StatusBar1 = nullptr; // the status bar
    QLabel *StatusPanel0 = nullptr;   // status panel 0: the search's outcome
    QLabel *StatusPanel1 = nullptr;   // status panel 1: the search's elapsed time
    QTimer *TimerChecker = nullptr;   // starts the update check a second after the window was made

    // Main menu
    QMenu *File1 = nullptr;                    // "File"
    QAction *ChangeDirectory1 = nullptr;       // "Change Directory..."
    QAction *ExporttoTXT1 = nullptr;           // "Export to TXT..."
    QAction *ExporttoCSV1 = nullptr;           // "Export to CSV..."
    QAction *Exit1 = nullptr;                  // "Exit"
    QMenu *Select1 = nullptr;                  // "Select"
    QAction *SelectAll1 = nullptr;             // "Select All"
    QAction *Selectnone1 = nullptr;            // "Select None"
    QAction *InvertSelection1 = nullptr;       // "Invert Selection"
    QAction *RemovefromList1 = nullptr;        // "Remove from List"
    QMenu *Settings1 = nullptr;                // "Settings"
    QAction *LeaveOut1 = nullptr;              // "Folders to Leave Out..."
    QAction *RememberText1 = nullptr;          // "Remember Document Text", checked while content searches keep text
    QAction *MatchAccents1 = nullptr;          // "Match Accents Exactly", checked: words match only as typed
    QAction *ForgetText1 = nullptr;            // "Forget Remembered Text and Searches"
    QAction *ResettoDefaults1 = nullptr;       // "Reset to Defaults"
    QMenu *Help1 = nullptr;                    // "Help"
    QAction *Help2 = nullptr;                  // "Online Help"
    QAction *UpdateNotifications1 = nullptr;   // "Update Notifications", checked while notices are wanted
    QAction *UpdateNotificationsBar = nullptr; // the separator below it
    QAction *Language1 = nullptr;              // "Language..."
    QAction *SendFeedback1 = nullptr;          // "Send Feedback..."
    QAction *About1 = nullptr;                 // "About..."
    // Status bar panels 0 and 1.
    void setStatusText(int panel, const QString &text);
    QString statusText(int panel) const;

    // Settings (option boxes, language, reset)
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void CheckBox6Click();
    void SetLanguageFile(const QString &Filename);
    void ResettoDefaults1Click();
    // The user's own extension list of the CUSTOMIZED button, as last stored or edited.
    QString CustomFileTypes;
    QString LeaveOutFolders; // the folders every search leaves out, as stored (see search/leaveout.h)
    // Menus
    void Help2Click();
    void Exit1Click();
    void About1Click();
    void Language1Click();
    void SendFeedback1Click();
    void Edit1Click();
    void LeaveOut1Click();
    // The online help address built from the product name.
    static QString onlineHelpUrl(const QString &productName);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildUi();
    void buildFolderBar();
    void buildOptionBar();
    void buildCategoryButtons();
    void buildMenus();
    void applySavedPlacement();
    void applyOuterSize();
    void readOptions();
    void captionControls();
    void FormResize();
    void writeOption(QCheckBox *box);
    void storeCustomFileTypes(const QString &typed);
    void storeLeaveOutFolders(const QString &list);

    // Each part wires its own handlers to the controls.
    void connectOptions();
    void connectMenus();
    void connectFolderChoice();
    void connectSearch(std::function<void(const QString &)> folderObserver);
    void connectActions();
    void connectUpdateCheck();
    void connectTextCache();

    // The stored outer size, applied once the window is shown and its frame can be measured.
    QSize PendingOuterSize;

    // ---- folder choice ----
public:
    void ButtonBrowseClick();
    void ChangeDirectory1Click();
    // The folder the next search walks: the one shown in Label3.
    QString SearchFolder;
    // Shows and stores a chosen folder; the caller has already set SearchFolder.
    void AddMyFolder(const QString &Str);
    // The dropped URLs, in order: the last existing file or folder becomes the search folder.
    void WMDropFiles(const QList<QUrl> &urls);
    // Whether a drag with this source started in the list (or a part of it) and so is no drop.
    static bool isDragFromList(const QObject *source, const QWidget *list);

protected:
    bool isDropFromOutside(const QDropEvent *event) const;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void dropOnePath(const QUrl &url);
    // Marks the folder label when `folder` does not exist (warning colour and tool tip); false then.
    bool showFolderState(const QString &folder);
    bool FolderMissingShown = false;  // the folder label carries the warning
    bool SearchFolderMissing = false; // the running search's folder did not exist at its start

    // ---- search ----
public:
    SearchController *Search = nullptr;    // starts, stops and finishes the searches; the search's state
    SortArrow *ListSortArrow = nullptr;    // the header's arrow of the order in force
    QProgressBar *SearchBusyBar = nullptr; // the search's busy indicator in the status bar
    QLabel *SearchBusyLabel = nullptr;     // rows found so far and the folder being read
    // "Containing text": with words in it, each category button lists only the documents of its
    // category that hold them all; Enter runs the category used last (ALL FILES before any).
    QLineEdit *ContentEdit = nullptr;
    QAction *ContentHistoryButton = nullptr; // the box's arrow: the texts searched before, shown while any
    QMenu *ContentHistoryMenu = nullptr;     // the texts searched before, under the box
    QLabel *NotReadableLabel = nullptr;      // after a content search: the documents that could not be read
    // The pool of reader processes content searches use.
    ContentSearch *contentSearch() const { return m_contentSearch; }
    // The rows of the last content search on their way through it.
    ContentRows *contentRows() const { return m_contentRows; }
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    // Starts a search of the category with the extension list `what`, or asks the running one to stop.
    void DosyalariGetir(Category category, const QString &what);
    void ListView1ColumnClick(int column);
    // The caption a category button has when no search of it runs.
    static QString categoryCaption(Category category);

private:
    void searchCategory(Category category);
    QToolButton *buttonOfCategory(Category category) const;
    SearchOptions searchOptions() const;
    void buildContentEdit();
    void searchLastCategory();
    void searchStarted();
    void searchFinished(bool interrupted, const QString &elapsedText);
    void showNotReadable();
    QString shortenedQueryText() const;
    ContentSearch *m_contentSearch = nullptr;
    std::unique_ptr<TextCache> m_textCache; // the text content searches remember, in the cache folder
    ContentRows *m_contentRows = nullptr;   // the walk's rows on their way to the readers
    bool m_contentSearched = false;         // the search running or last run was a content search
    bool m_queryShortened = false;          // and its text was too long to search whole
    Category m_lastCategory;                // the category of the last search, ALL FILES before any
    void setSearchInputsEnabled(bool enabled);

    // ---- actions ----
public:
    // Selection and list editing
    void SelectAll1Click();
    void Selectnone1Click();
    void InvertSelection1Click();
    void RemovefromList1Click();
    void SelectAll2Click();
    void SelectNone2Click();
    void InvertSelection2Click();
    void DeletefromList1Click();
    void ListView1DblClick();
    void ListView1KeyDown(int key);
    // Open, reveal, rename
    void Open1Click();
    void ShowInExplorer1Click();
    void Rename1Click();
    // Trash and delete
    void SendtoRecycleBin1Click();
    void DeleteFile1Click();
    // Clipboard
    void CopyFilesToClipboard1Click();
    void CopytoClipboard2Click();
    void CopytoClipboardIncludePaths1Click();
    // Export
    void ButtonExportClick();
    void ExporttoTXT2Click();
    void ExporttoCSV2Click();
    void ExporttoTXT1Click();
    void ExporttoCSV1Click();

private:
    void showFileCount();

    // ---- text cache ----
public:
    void RememberText1Click();
    void ForgetText1Click();
    TextCache *textCache() const { return m_textCache.get(); }

private:
    void applyRememberText(bool on);

    // ---- the content box's query and history ----
public:
    void MatchAccents1Click();
    // The texts searched before, most recent first.
    const ContentHistory &contentHistory() const { return *m_contentHistory; }
    void showContentHistory();

private:
    void connectContentQuery();
    void readContentQuerySettings();
    ContentQuery typedContentQuery() const;
    void rememberContentQuery(const QString &text);
    void forgetContentHistory();
    void storeContentHistory();
    void showContentHistoryEntries();
    QString contentQueryTip() const;
    QString onlyExclusionsText() const;
    std::unique_ptr<ContentHistory> m_contentHistory;
    QStringListModel *m_contentHistoryModel = nullptr;

    // ---- update check ----
public:
    void TimerCheckerTimer();
    void UpdateNotifications1Click();
    // The run of the update check, once started; cancelled and waited for when the window goes.
    TChecker *Checker = nullptr;

private:
    void checkerFinished(const online::UpdateCheckResult &result);
    std::shared_ptr<UpdateStore> m_updateStore; // the store the finished check opened
};
