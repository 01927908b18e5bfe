/*
 * Builds a non-modal edit window holding a label, a multi-line text box and OK and Cancel buttons,
 * for subclasses that construct it with their own object name and box width. OK emits accepted
 * with acceptedText(), which a subclass may override, and then closes the window. Cancel, and Esc
 * pressed in the box or in the window, close it without emitting anything.
 */
#include "search/listeditform.h"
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
constexpr int kMemoLines = 6;
} // namespace

TListEditForm::TListEditForm(const QString &objectName, int memoWidth, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(objectName);
    // Every "Edit..." creates a fresh window; a closed one is gone.
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi(memoWidth);
}

void TListEditForm::buildUi(int memoWidth)
{
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded); // only when the text needs it
    Memo1->setTabChangesFocus(true);
    const QFontMetrics metrics(Memo1->font());
    // The height is six lines of the box's font plus a scaled margin; with a line spacing of 16
    // that is 96 + ScaleDimension(12).
    Memo1->setFixedSize(ScaleDimension(memoWidth), metrics.lineSpacing() * kMemoLines + ScaleDimension(12));
    // Key presses in the box pass through eventFilter first, so Esc there reaches Memo1KeyPress.
    Memo1->installEventFilter(this);
    Label1->setBuddy(Memo1);

    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    Button1->setText(TranslateString(QStringLiteral("OK")));
    Button2->setText(TranslateString(QStringLiteral("Cancel")));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addWidget(Label1);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);
}

void TListEditForm::startWith(const QString &text)
{
    Memo1->setPlainText(text);
    // With the cursor at the end, typing adds to the existing text.
    Memo1->moveCursor(QTextCursor::End);
    Memo1->setFocus();
}

void TListEditForm::fitAndCentre()
{
    // The size is fixed from the layout's hint, so the captions must be set before this call.
    setFixedSize(sizeHint());
    // Without a primary screen the window keeps its position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

QString TListEditForm::acceptedText() const
{
    return Memo1->toPlainText();
}

void TListEditForm::Button1Click()
{
    // The text is read and emitted before close(), because the window deletes itself once it is
    // closed.
    emit accepted(acceptedText());
    close();
}

void TListEditForm::Button2Click()
{
    close();
}

bool TListEditForm::Memo1KeyPress(int key)
{
    if (key != Qt::Key_Escape)
        return false;
    close();
    return true;
}

bool TListEditForm::eventFilter(QObject *watched, QEvent *event)
{
    // This returns true only for Esc, so every other key still reaches the box.
    if (watched == Memo1 && event->type() == QEvent::KeyPress)
        return Memo1KeyPress(static_cast<QKeyEvent *>(event)->key());
    return QWidget::eventFilter(watched, event);
}

void TListEditForm::keyPressEvent(QKeyEvent *event)
{
    // Cancel is the window's Esc button.
    if (event->key() == Qt::Key_Escape) {
        Button2Click();
        return;
    }
    QWidget::keyPressEvent(event);
}
