#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QByteArray;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QTableView;
class QWidget;
class ResultModel;
struct AppState;

// The result list and everything that acts on its rows: the name filter box FilterEdit above it,
// ListView1 with its pop-up menu PopupMenu1,
// the export button with PopupMenu2, the list's keys, the selection, removal from the list and
// from disk, the clipboard and the two save dialogs. Every action works on the full path each row
// keeps, never on its caption, so a caption shortened by "Hide Initial Path" or "Hide File
// Extension" can never lead an action to another file.
//
// The component creates and owns the rows behind the list (its ResultModel), sets the view up, keeps
// the Filename column filling the width the others leave and captions its own controls. Its controls
// keep their designed names as member and object names; the window reaches them through its one
// accessor, forwards its designed handlers here and learns through signals what it shows itself.
class ResultList : public QObject {
    Q_OBJECT
public:
    // The list and the export button go into `parent`; the menus belong to `window`. The numbers and
    // CSV export follow the separators of `state`, the window's, which outlives the list.
    ResultList(QWidget *window, const AppState &state, QWidget *parent);

    QLineEdit *FilterEdit = nullptr;     // the name filter: narrows the shown rows as it is typed
    QTableView *ListView1 = nullptr;     // the result list
    QPushButton *ButtonExport = nullptr; // "Export to File...", opens PopupMenu2
    // The list's pop-up menu
    QMenu *PopupMenu1 = nullptr;                     // the result list's pop-up menu
    QAction *Open1 = nullptr;                        // "Open File"
    QAction *Rename1 = nullptr;                      // "Rename" (F2)
    QAction *ShowInExplorer1 = nullptr;              // "Show in Explorer"
    QAction *CopyFilesToClipboard1 = nullptr;        // "Copy Files to Clipboard"
    QMenu *FileNames1 = nullptr;                     // "File Names"
    QAction *CopytoClipboard2 = nullptr;             // "Copy to Clipboard"
    QAction *CopytoClipboardIncludePaths1 = nullptr; // "Copy to Clipboard (Include Paths)"
    QAction *SelectAll2 = nullptr;                   // "Select All"
    QAction *SelectNone2 = nullptr;                  // "Select None"
    QAction *InvertSelection2 = nullptr;             // "Invert Selection"
    QAction *DeletefromList1 = nullptr;              // "Remove from List"
    QAction *SendtoRecycleBin1 = nullptr;            // "Send to Recycle Bin"
    QAction *DeleteFile1 = nullptr;                  // "Permanently Delete"
    // The export button's menu
    QMenu *PopupMenu2 = nullptr;     // the export button's menu
    QAction *ExporttoTXT2 = nullptr; // "Export to TXT..."
    QAction *ExporttoCSV2 = nullptr; // "Export to CSV..."
    // The two save dialogs: their filters ("description|pattern") and the file chosen last time,
    // which each starts with.
    QString SaveDialog1Filter, SaveDialog2Filter;
    QString SaveDialog1FileName, SaveDialog2FileName;

    // The rows behind ListView1, owned by the list.
    ResultModel *model() const { return m_model; }

    // Captions of the list's controls, its column headers and its save dialogs' filters, in the
    // language in force.
    void captionControls();
    // Selected rows from index 0 upward: the present display order, not the order of the clicks.
    QList<int> selectedRowsInOrder() const;

    // Ctrl+F: the focus goes to the filter box, with its text selected for typing over.
    void focusFilter();

    // Selection and list editing
    void selectAll();
    void selectNone();
    void invertSelection();
    void removeSelectedRows();
    // Open, reveal, rename
    void openSelected();
    void revealSelected();
    void renameFirstSelected();
    // Trash and delete, after one question
    void recycleSelected();
    void deleteSelected();
    // Clipboard
    void copyFiles();
    void copyNames();
    void copyNamesWithPaths();
    // The selected files as text/uri-list, the same list Copy Files places (for dragging rows out);
    // nullptr when nothing is selected. The caller owns it.
    QMimeData *selectedFilesMimeData() const;
    // Export, through the save dialogs: every row in display order
    void showExportMenu();
    void exportTxt();
    void exportCsv(); // with the regional list separator

signals:
    // Rows left the list: the window shows the new count.
    void rowsRemoved();
    // A key pressed in the list (Delete, with any modifier keys) and a double click on it.
    void keyPressed(int key);
    void doubleClicked();
    // The filter text changed the shown rows: the window shows the new count.
    void filterChanged();

private:
    void buildList(QWidget *parent);
    void setupColumns();
    void buildFilter(QWidget *window, QWidget *parent);
    void applyFilter(const QString &text);
    void buildListPopup(QWidget *window);
    void selectedFiles(QStringList &paths, QList<QByteArray> &pathBytes) const;
    void removeSelectedFiles(const QString &question, bool (*operation)(const QByteArray &, int *));
    QString runSaveDialog(const char *name, const QString &filter, const QString &defaultSuffix, QString &lastName);

    QWidget *m_window;
    const AppState &m_state;
    ResultModel *m_model;
};
