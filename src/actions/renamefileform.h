#pragma once
#include <QDialog>
#include <QPointer>
#include <QByteArray>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class ResultModel;

// The rename dialog. Not modal: the main window stays usable and several dialogs may be open.
// Each dialog keeps its own old folder and name, so OK in one dialog can never rename the file
// another dialog was opened for.
class TFormRenameFile : public QDialog {
    Q_OBJECT
public:
    // `model` is the result list whose row is renamed; the dialog destroys itself when it closes.
    TFormRenameFile(QWidget *parent, ResultModel *model);

    // Fills the directory line (text and hint) and the edit from the file's full path.
    // The path is the file system's bytes: the folder's bytes are kept, only the typed name is encoded.
    void setFilePath(const QByteArray &path);
    void setFilePath(const QString &path);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    // Recorded when the dialog is shown; read by OK.
    QString OldDirectory;
    QString OldFileName;

    void FormCreate();
    void FormShow();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void placeAtScreenCentre();

    void showRenameFailure(const QString &newPath, int error);

    QPointer<ResultModel> m_model;
    QByteArray m_oldPath;   // the file's full path as the file system names it
    QByteArray m_directory; // its folder, ending in "/"
    bool m_shownOnce = false;
};
