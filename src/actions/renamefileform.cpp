#include "actions/renamefileform.h"
#include "actions/renamepath.h"
#include "localization/catalogue.h"
#include "platform/fileops.h"
#include "search/resultmodel.h"
#include "common/dialogs.h"
#include "common/errorbox.h"

#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

TFormRenameFile::TFormRenameFile(QWidget *parent, ResultModel *model)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_model(model)
{
    setObjectName(QStringLiteral("FormRenameFile"));
    setAttribute(Qt::WA_DeleteOnClose); // closing by any route destroys the dialog
    setModal(false);
    buildUi();
    FormCreate();
}

void TFormRenameFile::buildUi()
{
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setMinimumWidth(360);
    Label2->setMaximumWidth(360);
    Label2->setTextFormat(Qt::PlainText);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->installEventFilter(this);
    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Neither button is a default button: Enter and Esc act only through the edit.
    for (QPushButton *button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { runGuarded([this] { Button2Click(); }); });

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(Edit1, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize); // fixed single border
    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, Button2);
}

void TFormRenameFile::FormCreate()
{
    setWindowTitle(TranslateString(QStringLiteral("Rename File")));
    Label1->setText(TranslateString(QStringLiteral("Directory:")));
    Label3->setText(TranslateString(QStringLiteral("Filename:")));
    Button1->setText(TranslateString(QStringLiteral("OK")));
    Button2->setText(TranslateString(QStringLiteral("Cancel")));
}

void TFormRenameFile::setFilePath(const QString &path)
{
    setFilePath(QFile::encodeName(path));
}

void TFormRenameFile::setFilePath(const QByteArray &path)
{
    m_oldPath = path;
    m_directory = path.left(path.lastIndexOf('/') + 1);
    const RenamePath parts = splitRenamePath(QFile::decodeName(path));
    Label2->setText(parts.directory);
    Label2->setToolTip(parts.directory); // a folder too long for the line can still be read
    Edit1->setText(parts.fileName);
    Edit1->setSelection(0, int(parts.baseLength));
}

void TFormRenameFile::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    placeAtScreenCentre();
    FormShow();
    Edit1->setFocus();
}

void TFormRenameFile::placeAtScreenCentre()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen)
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
}

void TFormRenameFile::FormShow()
{
    OldDirectory = Label2->text();
    OldFileName = Edit1->text();
}

void TFormRenameFile::Button1Click()
{
    // The name left as it was shown: there is nothing to rename and nothing to report. Compared as
    // text, because a name that is not valid UTF-8 shows replacement characters, whose encoding
    // names another file.
    if (m_shownOnce && Edit1->text() == OldFileName) {
        close();
        return;
    }
    // Exactly as typed: not trimmed; a "/" in the text names a path below the folder. The folder
    // keeps its bytes, whatever its text shows; only the typed name is encoded.
    const QByteArray newPath = m_directory + QFile::encodeName(Edit1->text());
    if (newPath == m_oldPath) {
        close();
        return;
    }
    // Only while a row still names the old file: a row removed or replaced by a new search since
    // the dialog opened means nothing is renamed. A row the name filter hid meanwhile still counts.
    // A second row with the same file could only fail the same way: the old file is gone after a
    // success, and the new name is still taken after a failure.
    if (m_model && m_model->listsPath(m_oldPath)) {
        int error = 0;
        if (!platform::renameNoReplace(m_oldPath, newPath, &error)) {
            // The dialog stays open with the typed name, so it can be corrected.
            showRenameFailure(QFile::decodeName(newPath), error);
            return;
        }
        m_model->renamePath(m_oldPath, newPath);
    }
    close();
}

void TFormRenameFile::showRenameFailure(const QString &newPath, int error)
{
    dialogs::okBox(this, QStringLiteral("MessageBox"), QMessageBox::Warning, windowTitle(),
                   TranslateString(QStringLiteral("The file could not be renamed:")) + QLatin1Char('\n') + newPath
                       + QLatin1Char('\n') + platform::systemErrorText(error));
    Edit1->setFocus();
}

void TFormRenameFile::Button2Click()
{
    close();
}

void TFormRenameFile::keyPressEvent(QKeyEvent *event)
{
    // The dialog's own Enter and Esc handling is off; only the edit's keys act (below).
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFormRenameFile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button1->click();
            return true;
        }
        if (key == Qt::Key_Escape) {
            Button2->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
