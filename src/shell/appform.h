#pragma once
#include <QList>
#include <QMainWindow>
#include <QUrl>

class QAction;
class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableView;
class QTimer;
class QToolButton;
class ResultModel;
class SearchController;
struct SearchOptions;

// The main window. Controls keep their designed names as member and object names, so other parts
// of the program and the tests find them by name. The handlers of each area live in that area's
// own source file (search, actions, folder choice, update check); this file builds the window.
class TAppForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TAppForm(QWidget *parent = nullptr);
    ~TAppForm() override;

    // Start-up routine: settings, language, captions. Runs once, from the constructor.
    void FormCreate();

    // Folder bar
    QFrame *Panel4 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *ButtonBrowse = nullptr;
    QLabel *Label3 = nullptr;
    // Option bar
    QFrame *Panel6 = nullptr;
    QCheckBox *CheckBox3 = nullptr; // Include Subfolders
    QCheckBox *CheckBox1 = nullptr; // Calculate Filesize
    QCheckBox *CheckBox4 = nullptr; // Show Icons
    QCheckBox *CheckBox2 = nullptr; // Hide Initial Path
    QCheckBox *CheckBox6 = nullptr; // Hide File Extension
    // Category buttons
    QFrame *Panel7 = nullptr;
    QToolButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;
    QToolButton *Button4 = nullptr, *Button5 = nullptr, *Button6 = nullptr;
    QMenu *PopupMenu3 = nullptr;
    QAction *Edit1 = nullptr;
    // Result list
    QTableView *ListView1 = nullptr;
    QPushButton *ButtonExport = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr, *StatusPanel1 = nullptr;
    QTimer *TimerChecker = nullptr;

    // Main menu
    QMenu *File1 = nullptr, *Select1 = nullptr, *Settings1 = nullptr, *Help1 = nullptr;
    QAction *ChangeDirectory1 = nullptr, *ExporttoTXT1 = nullptr, *ExporttoCSV1 = nullptr, *Exit1 = nullptr;
    QAction *SelectAll1 = nullptr, *Selectnone1 = nullptr, *InvertSelection1 = nullptr, *RemovefromList1 = nullptr;
    QAction *ResettoDefaults1 = nullptr;
    QAction *Help2 = nullptr, *UpdateNotifications1 = nullptr, *UpdateNotificationsBar = nullptr;
    QAction *Language1 = nullptr, *SendFeedback1 = nullptr, *About1 = nullptr;
    // The result list's pop-up menu
    QMenu *PopupMenu1 = nullptr, *FileNames1 = nullptr;
    QAction *Open1 = nullptr, *Rename1 = nullptr, *ShowInExplorer1 = nullptr, *CopyFilesToClipboard1 = nullptr;
    QAction *CopytoClipboard2 = nullptr, *CopytoClipboardIncludePaths1 = nullptr;
    QAction *SelectAll2 = nullptr, *SelectNone2 = nullptr, *InvertSelection2 = nullptr;
    QAction *DeletefromList1 = nullptr, *SendtoRecycleBin1 = nullptr, *DeleteFile1 = nullptr;
    // The export button's menu
    QMenu *PopupMenu2 = nullptr;
    QAction *ExporttoTXT2 = nullptr, *ExporttoCSV2 = nullptr;
    // Filters of the two save dialogs ("description|pattern").
    QString SaveDialog1Filter, SaveDialog2Filter;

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
    // Menus
    void Help2Click();
    void Exit1Click();
    void About1Click();
    void Language1Click();
    void SendFeedback1Click();
    void Edit1Click();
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
    void buildListPopup();
    void applySavedPlacement();
    void applyOuterSize();
    void readOptions();
    void captionControls();
    void FormResize();
    void writeOption(QCheckBox *box, const QString &key);

    // Each area wires its own handlers to the controls; defined in that area's source file.
    void connectFolderChoice();
    void connectSearch();
    void connectActions();
    void connectUpdateCheck();

    // The stored outer size, applied once the window is shown and its frame can be measured.
    QSize PendingOuterSize;

    // ---- folder choice ----
public:
    void ButtonBrowseClick();
    void ChangeDirectory1Click();
    // Shows and stores a chosen folder; the caller has already set SearchFolder.
    void AddMyFolder(const QString &Str);
    // The dropped URLs, in order: the last existing file or folder becomes the search folder.
    void WMDropFiles(const QList<QUrl> &urls);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void dropOnePath(const QUrl &url);

    // ---- search ----
public:
    ResultModel *ListModel = nullptr;      // the rows behind ListView1, owned by the window
    SearchController *Search = nullptr;    // starts, stops and finishes the searches
    QProgressBar *SearchBusyBar = nullptr; // the search's busy indicator in the status bar
    QLabel *SearchBusyLabel = nullptr;     // rows found so far and the folder being read
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    // Starts a search with the extension list `what`, or asks the running one to stop.
    void DosyalariGetir(const QString &what);
    void ListView1ColumnClick(int column);
    // The caption a category button has when no search of it runs.
    static QString categoryCaption(int category);

private:
    QToolButton *buttonOfCategory(int category) const;
    void setupResultList();
    SearchOptions searchOptions() const;
    void searchStarted();
    void searchFinished(bool interrupted, const QString &elapsedText);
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
    // The file name each save dialog starts with: the one chosen at its previous use.
    QString SaveDialog1FileName, SaveDialog2FileName;

private:
    class ResultModel *resultModel() const;
    QList<int> selectedRowsInOrder() const;
    void removeSelectedFiles(const QString &question, bool (*operation)(const QByteArray &, int *));
    void showFileCount();
    QString runSaveDialog(const char *name, const QString &filter, const QString &defaultSuffix, QString &lastName);

    // ---- update check ----
public:
    void TimerCheckerTimer();
    void UpdateNotifications1Click();
};
