/*
 * Shows a fixed-size feedback window in which the user picks like or dislike on two toggle panels,
 * writes text and may give a reply address. The widgets are built with English texts in buildUi
 * and then translated through the catalogue in FormCreate. Send checks the text and address,
 * builds the form with the feedback helpers and posts it on a pool thread, while a nested event
 * loop keeps painting and an application-wide event filter drops user input; m_sending ties the
 * filter, the close guard and the re-entry guard together. The answer decides between a success
 * box followed by closing, and a failure box.
 */
#include "online/feedbackform.h"
#include "common/logging.h"
#include "common/widgetnames.h"
#include "common/pictures.h"
#include "localization/catalogue.h"
#include "online/emailcheck.h"
#include "online/feedbacktext.h"
#include "online/onlineconfig.h"
#include "online/postform.h"
#include "common/appstate.h"
#include "common/dialogs.h"
#include "common/dpi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int kClientWidth = 525;
constexpr int kClientHeight = 326;

// Heights are given before scaling and passed through ScaleDimension, like the window's other
// sizes.
QFrame *bar(QWidget *parent, const char *name, int height)
{
    auto *frame = named(new QFrame(parent), name);
    frame->setFixedHeight(ScaleDimension(height));
    return frame;
}

bool isUserInput(QEvent::Type type)
{
    // Only input events are listed; paint, resize and timer events pass, so the window still
    // redraws while a post is awaited.
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    default: return false;
    }
}

// The posting runs on a pool thread; it never raises: a failed post counts as an empty answer.
QString postFeedback(const QString &address, const QStringList &fields, const QString &caFile)
{
    // Any std::exception from the two-step send becomes an empty answer, which answerAccepted
    // rejects, so such failures never reach the watcher.
    try {
        return TwoStepSend(address, fields, feedback::SendLimitMs, caFile).answer;
    } catch (const std::exception &error) {
        qCDebug(lcOnline) << "feedback post failed:" << error.what();
        return QString();
    }
}

} // namespace

// ---- choice panels ----

TChoicePanel::TChoicePanel(QWidget *parent, const char *name, const char *imageName, const QString &picture)
    : QFrame(parent)
{
    // A panel's selection lives only in its palette: setSelected writes it and isSelected reads it
    // back.
    setObjectName(QLatin1String(name));
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    setLineWidth(1);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(ScaleDimension(6), 0, ScaleDimension(6), 0);
    Image = named(new QLabel(this), imageName);
    Image->setPixmap(QIcon(picture).pixmap(ScaleDimension(32), ScaleDimension(32)));
    Image->setFixedSize(ScaleDimension(32), ScaleDimension(32));
    m_caption = new QLabel(this);
    m_caption->setObjectName(QLatin1String(name) + QStringLiteral("Caption"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setAlignment(Qt::AlignCenter);
    row->addWidget(Image);
    row->addWidget(m_caption, 1);
    // Called last so the panel starts with the unselected colours and a raised bevel.
    setSelected(false);
}

QString TChoicePanel::caption() const
{
    return m_caption->text();
}

void TChoicePanel::setCaption(const QString &text)
{
    m_caption->setText(text);
}

bool TChoicePanel::isSelected() const
{
    // Selected whenever the background is not the button face.
    return palette().color(QPalette::Window) != QApplication::palette().color(QPalette::Button);
}

void TChoicePanel::setSelected(bool selected)
{
    const QPalette &app = QApplication::palette();
    QPalette colours = palette();
    // Both colours come from the application palette, which is what lets isSelected compare the
    // Window colour against the application's Button colour.
    colours.setColor(QPalette::Window, app.color(selected ? QPalette::Highlight : QPalette::Button));
    colours.setColor(QPalette::WindowText, app.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
    setPalette(colours);
    setFrameStyle(QFrame::Panel | (selected ? QFrame::Sunken : QFrame::Raised));
}

void TChoicePanel::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the panel, after the press was dragged off it, emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

// ---- the window ----

TFeedbackForm::TFeedbackForm(const AppState &state, const Catalogue &catalogue, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_state(state)
    , m_catalogue(catalogue)
{
    // buildUi creates every widget FormCreate writes to, so this order must stay.
    initPictures();
    setObjectName(QStringLiteral("FeedbackForm"));
    buildUi();
    FormCreate();
}

void TFeedbackForm::buildUi()
{
    // The size is fixed before the layout is filled and before centring, which relies on rect().
    setFixedSize(ScaleDimension(kClientWidth), ScaleDimension(kClientHeight));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ScaleDimension(8), ScaleDimension(6), ScaleDimension(8), ScaleDimension(4));
    column->setSpacing(ScaleDimension(4));

    Panel3 = bar(this, "Panel3", 46);
    auto *choices = new QHBoxLayout(Panel3);
    choices->setContentsMargins(0, 0, 0, 0);
    Panel4 = new TChoicePanel(Panel3, "Panel4", "Image1", QStringLiteral(":/images/like.svg"));
    Panel5 = new TChoicePanel(Panel3, "Panel5", "Image2", QStringLiteral(":/images/dislike.svg"));
    // Image1 and Image2 alias the panels' picture labels; the panels own them.
    Image1 = Panel4->Image;
    Image2 = Panel5->Image;
    // English captions first; FormCreate replaces them, and BitBtn1Click reads the shown caption
    // back to report a translation.
    Panel4->setCaption(feedback::LikeText);
    Panel5->setCaption(feedback::DislikeText);
    connect(Panel4, &TChoicePanel::clicked, this, &TFeedbackForm::Image1Click);
    connect(Panel5, &TChoicePanel::clicked, this, &TFeedbackForm::Image2Click);
    choices->addWidget(Panel4, 1);
    choices->addWidget(Panel5, 1);
    column->addWidget(Panel3);

    Label1 = named(new QLabel(QStringLiteral("We would really appreciate your feedback."), this), "Label1");
    Label2 = named(new QLabel(QStringLiteral("What did you like or dislike?"), this), "Label2");
    Label1->setTextFormat(Qt::PlainText);
    Label2->setTextFormat(Qt::PlainText);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    column->addWidget(Label1);
    column->addWidget(Label2);

    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded); // only when the text needs it
    Memo1->setTabChangesFocus(true);
    // Every edit, pasting included, is cut back to MemoMaxLength by limitMemoLength.
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TFeedbackForm::limitMemoLength);
    column->addWidget(Memo1, 1);

    Panel1 = bar(this, "Panel1", 30);
    auto *emailRow = new QHBoxLayout(Panel1);
    emailRow->setContentsMargins(0, 0, 0, 0);
    Label3 = named(new QLabel(QStringLiteral("Include my e-mail:"), Panel1), "Label3");
    Label3->setTextFormat(Qt::PlainText);
    Edit1 = named(new QLineEdit(Panel1), "Edit1");
    Edit1->setMaxLength(EditMaxLength);
    emailRow->addWidget(Label3);
    emailRow->addWidget(Edit1, 1);
    column->addWidget(Panel1);

    Panel2 = bar(this, "Panel2", 40);
    auto *buttonRow = new QHBoxLayout(Panel2);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch(1);
    BitBtn1 = named(new QPushButton(QStringLiteral("Send"), Panel2), "BitBtn1");
    BitBtn1->setIcon(QIcon(QStringLiteral(":/images/send.svg")));
    BitBtn1->setIconSize(QSize(ScaleDimension(16), ScaleDimension(16)));
    // The button reuses the bold font made for Label2.
    BitBtn1->setFont(bold);
    // No default button: Enter starts a new line in the memo and does nothing elsewhere.
    BitBtn1->setAutoDefault(false);
    BitBtn1->setDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TFeedbackForm::BitBtn1Click);
    buttonRow->addWidget(BitBtn1);
    column->addWidget(Panel2);

    // Centred on the primary screen's full geometry; without a screen the window system places it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

QString TFeedbackForm::tr_(const QString &text) const
{
    return m_catalogue.TranslateString(text);
}

void TFeedbackForm::FormCreate()
{
    // The product name stays untranslated; only the word after it goes through the catalogue.
    setWindowTitle(m_state.AppProductName + QLatin1Char(' ') + tr_(QStringLiteral("feedback")));
    Label1->setText(tr_(QStringLiteral("We would really appreciate your feedback.")));
    Label2->setText(tr_(QStringLiteral("What did you like or dislike?")));
    Label3->setText(tr_(QStringLiteral("Include my e-mail:")));
    BitBtn1->setText(tr_(QStringLiteral("Send")));
    Panel4->setCaption(tr_(feedback::LikeText));
    Panel5->setCaption(tr_(feedback::DislikeText));
}

void TFeedbackForm::limitMemoLength()
{
    // characterCount includes the document's closing paragraph separator, hence the minus one.
    const int excess = Memo1->document()->characterCount() - 1 - MemoMaxLength;
    if (excess <= 0)
        return;
    // Refuse the part of the new input that does not fit, as a length-limited box would.
    QTextCursor cursor = Memo1->textCursor();
    const int end = cursor.position();
    // Example: with 9990 characters and a 30-character paste ending at the cursor, excess is 20
    // and the last 20 pasted characters are removed. Removing them fires textChanged again, which
    // then finds no excess and returns.
    cursor.setPosition(std::max(0, end - excess));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    Memo1->setTextCursor(cursor);
}

void TFeedbackForm::Image1Click()
{
    // Choosing a panel selects it and clears the other; clicking the selected one again keeps it
    // selected, so a choice can only be switched, not undone.
    if (!Panel4->isSelected())
        Panel4->setSelected(true);
    if (Panel5->isSelected())
        Panel5->setSelected(false);
}

void TFeedbackForm::Image2Click()
{
    if (!Panel5->isSelected())
        Panel5->setSelected(true);
    if (Panel4->isSelected())
        Panel4->setSelected(false);
}

void TFeedbackForm::BitBtn1Click()
{
    // Guards against a second post being started from within sendAndWait's nested event loop.
    if (m_sending)
        return;
    // Captions are the translated texts on screen; choiceText appends them to the English text
    // only when they differ.
    const QString likeText = feedback::choiceText(feedback::LikeText, Panel4->caption());
    const QString dislikeText = feedback::choiceText(feedback::DislikeText, Panel5->caption());
    const QString message = feedback::trimmedText(Memo1->toPlainText());
    const QString feedbackText = feedback::composeFeedback(Panel4->isSelected(), Panel5->isSelected(), likeText,
                                                           dislikeText, message);

    // Text made of white space alone counts as empty, since message was trimmed.
    if (message.isEmpty()) {
        Memo1->setFocus();
        QApplication::beep();
        return;
    }

    const QString email = feedback::trimmedText(Edit1->text());
    // The address is optional, but one that is given must pass IsValidEmail before anything is
    // sent.
    if (!email.isEmpty() && !IsValidEmail(email)) {
        Edit1->setFocus();
        dialogs::okBox(this, QStringLiteral("InvalidEmailBox"), QMessageBox::Critical, tr_(QStringLiteral("Failure")),
                       tr_(QStringLiteral("Invalid e-mail address!")));
        return;
    }

    bool received = false;
    try {
        const QStringList fields = feedback::feedbackFields(m_state.AppTitle, m_state.AppVersion, feedbackText, email);
        // A failure while building the fields and an answer other than OK both end in the failure
        // box; the window then stays open with its text.
        received = feedback::answerAccepted(sendAndWait(fields));
    } catch (const std::exception &) {
        received = false;
    }

    if (received) {
        showSuccess();
        // close() goes through closeEvent, which lets it pass because sendAndWait has already
        // cleared m_sending.
        close();
    } else {
        showFailure();
    }
}

QString TFeedbackForm::sendAndWait(const QStringList &fields)
{
    // Set before the filter is installed, since eventFilter drops input only while m_sending is
    // true.
    m_sending = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Installed on the application, the filter sees the events of every object, other windows
    // included.
    qApp->installEventFilter(this);

    // The post blocks for at most two short attempts; it runs on a pool thread so that the window
    // keeps painting while the user's input is held off.
    QFutureWatcher<QString> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<QString>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(postFeedback, online::feedbackAddress(), fields, online::caFile()));
    // When the post has already ended, the loop is not entered; otherwise the watcher's finished
    // signal quits it.
    if (!watcher.isFinished())
        loop.exec();
    const QString answer = watcher.result();

    // Undone in reverse order of setup; m_sending is cleared last, so input stays blocked until
    // the cursor is restored.
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    m_sending = false;
    return answer;
}

void TFeedbackForm::showSuccess()
{
    // The two translated sentences are joined by a blank line.
    dialogs::okBox(this, QStringLiteral("SuccessBox"), QMessageBox::Information, tr_(QStringLiteral("Success")),
                   tr_(QStringLiteral("Your feedback is received.")) + QStringLiteral("\n\n")
                       + tr_(QStringLiteral("Thank you!")));
}

void TFeedbackForm::showFailure()
{
    dialogs::okBox(this, QStringLiteral("FailureBox"), QMessageBox::Critical, tr_(QStringLiteral("Failure")),
                   tr_(QStringLiteral("Something went wrong. Your feedback could not be delivered."))
                       + QStringLiteral("\n\n") + tr_(QStringLiteral("Please try again later.")));
}

bool TFeedbackForm::eventFilter(QObject *watched, QEvent *event)
{
    // While the answer is awaited the user's input is dropped, as if the window were busy.
    if (m_sending && isUserInput(event->type()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TFeedbackForm::closeEvent(QCloseEvent *event)
{
    // The window cannot go away under a post that is still waiting for its answer.
    if (m_sending) {
        // Ignoring the event keeps the window open; closing works again once sendAndWait returns.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
