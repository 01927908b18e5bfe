#include "search/leaveoutform.h"
#include "common/dpi.h"
#include "common/errorbox.h"
#include "localization/catalogue.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kMemoWidth = 360;
constexpr int kMemoLines = 6;
} // namespace

TFormLeaveOut::TFormLeaveOut(const QString &folders, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormLeaveOut"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
    captionControls();
    Memo1->setPlainText(folders);
    Memo1->moveCursor(QTextCursor::End); // ready for another entry at the end
    Memo1->setFocus();
    setFixedSize(sizeHint());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TFormLeaveOut::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setTabChangesFocus(true);
    const QFontMetrics metrics(Memo1->font());
    Memo1->setFixedSize(ScaleDimension(kMemoWidth), metrics.lineSpacing() * kMemoLines + ScaleDimension(12));
    Memo1->installEventFilter(this);
    Label1->setBuddy(Memo1);

    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addWidget(Label1);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);
}

void TFormLeaveOut::captionControls()
{
    setWindowTitle(TranslateString(QStringLiteral("Folders to Leave Out")));
    Label1->setText(TranslateString(QStringLiteral("Folder names and absolute paths, separated by ;")));
    Button1->setText(TranslateString(QStringLiteral("OK")));
    Button2->setText(TranslateString(QStringLiteral("Cancel")));
}

void TFormLeaveOut::Button1Click()
{
    // The settings file keeps one key per line, so it would store a line break as a blank, which
    // would join two entries into one name. An entry per line is what such a list means: each line
    // break becomes a separator.
    QString list = Memo1->toPlainText();
    list.replace(QLatin1Char('\n'), QLatin1Char(';'));
    emit accepted(list);
    close();
}

bool TFormLeaveOut::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1 && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFormLeaveOut::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
