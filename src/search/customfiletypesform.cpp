#include "search/customfiletypesform.h"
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
constexpr int kMemoWidth = 300;
constexpr int kMemoLines = 6;
} // namespace

TFormCustomFileTypes::TFormCustomFileTypes(const QString &customFileTypes, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , m_customFileTypes(customFileTypes)
{
    setObjectName(QStringLiteral("FormCustomFileTypes"));
    // Every "Edit..." creates a fresh window; a closed one is gone.
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
    FormCreate();
    setFixedSize(sizeHint());
    centreOnScreen();
}

void TFormCustomFileTypes::buildUi()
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
    Memo1->setFixedSize(ScaleDimension(kMemoWidth), metrics.lineSpacing() * kMemoLines + ScaleDimension(12));
    Memo1->installEventFilter(this);
    Label1->setBuddy(Memo1);

    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addWidget(Label1);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);
}

void TFormCustomFileTypes::centreOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void TFormCustomFileTypes::FormCreate()
{
    Memo1->setPlainText(m_customFileTypes);
    // Ready for typing another extension at the end.
    Memo1->moveCursor(QTextCursor::End);
    Memo1->setFocus();
    setWindowTitle(TranslateString(QStringLiteral("Edit")));
    Button1->setText(TranslateString(QStringLiteral("OK")));
    Button2->setText(TranslateString(QStringLiteral("Cancel")));
    Label1->setText(TranslateString(QStringLiteral("Custom File Types:")));
}

void TFormCustomFileTypes::Button1Click()
{
    emit accepted(Memo1->toPlainText());
    close();
}

void TFormCustomFileTypes::Button2Click()
{
    close();
}

bool TFormCustomFileTypes::Memo1KeyPress(int key)
{
    if (key != Qt::Key_Escape)
        return false;
    close();
    return true;
}

bool TFormCustomFileTypes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1 && event->type() == QEvent::KeyPress)
        return Memo1KeyPress(static_cast<QKeyEvent *>(event)->key());
    return QWidget::eventFilter(watched, event);
}

void TFormCustomFileTypes::keyPressEvent(QKeyEvent *event)
{
    // Cancel is the window's Esc button.
    if (event->key() == Qt::Key_Escape) {
        Button2Click();
        return;
    }
    QWidget::keyPressEvent(event);
}
