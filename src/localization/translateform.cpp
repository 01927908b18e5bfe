/*
 * Builds and runs the modal language chooser. The constructor lays out the widgets with English
 * captions. FormCreate then translates them through the catalogue, fills the list with each
 * language and its flag, selects the loaded language and records that selection as StartLanguage.
 * Changing the selection refills the credit box. OK closes at once when the selection is
 * unchanged. Otherwise, after a yes or no question, it stores the new file name through the
 * callback, starts a new instance and quits this one. FormCreate and each signal handler run
 * inside runGuarded.
 */
#include "localization/translateform.h"
#include "common/website.h"
#include "common/pictures.h"
#include "localization/catalogue.h"
#include "localization/languagechoice.h"
#include "platform/restart.h"
#include "platform/shellopen.h"
#include "common/buttonsdialog.h"
#include "common/dpi.h"
#include "common/errorbox.h"
#include "common/screencentre.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Sizes are in unscaled units and pass through ScaleDimension before use.
constexpr int kClientWidth = 622;
constexpr int kClientHeight = 227;
constexpr int kBottomBarHeight = 45;
constexpr int kFlagSize = 16;

} // namespace

// The catalogue is held by reference, so it must outlive the dialog.
TTranslateForm::TTranslateForm(const Catalogue &catalogue, std::function<void(const QString &)> SetLanguageFile,
                               QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_catalogue(catalogue)
    , m_setLanguageFile(std::move(SetLanguageFile))
{
    initPictures();
    setObjectName(QStringLiteral("TranslateForm"));
    buildUi();
    // FormCreate writes to the widgets buildUi creates, so it must come after it.
    runGuarded([this] { FormCreate(); });
}

void TTranslateForm::buildUi()
{
    setModal(true);
    // The dialog has a fixed size of 622 by 227, scaled.
    setFixedSize(ScaleDimension(kClientWidth), ScaleDimension(kClientHeight));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *body = new QGridLayout;
    body->setContentsMargins(ScaleDimension(16), ScaleDimension(14), ScaleDimension(16), ScaleDimension(12));
    body->setHorizontalSpacing(ScaleDimension(20));
    body->setVerticalSpacing(ScaleDimension(6));
    Label1 = new QLabel(QStringLiteral("User Interface Language:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Plain text keeps translated captions from being read as markup.
    Label1->setTextFormat(Qt::PlainText);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setIconSize(QSize(ScaleDimension(kFlagSize), ScaleDimension(kFlagSize)));
    ComboBox1->setMinimumWidth(ScaleDimension(260));
    ComboBox1->setMaxVisibleItems(16);
    Label2 = new QLabel(QStringLiteral("Translated by:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The read-only credit box takes the button colour as its background.
    QPalette face = RichEdit1->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    RichEdit1->setPalette(face);
    // This text is replaced when FormCreate calls ComboBox1Change.
    RichEdit1->setPlainText(QStringLiteral("Zelmora"));
    body->addWidget(Label1, 0, 0);
    body->addWidget(ComboBox1, 1, 0, Qt::AlignTop);
    body->addWidget(Label2, 0, 1);
    body->addWidget(RichEdit1, 1, 1);
    // Both columns share the width equally, and row 1 takes any extra height.
    body->setColumnStretch(0, 1);
    body->setColumnStretch(1, 1);
    body->setRowStretch(1, 1);
    outer->addLayout(body, 1);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::HLine);
    Panel2->setFrameShadow(QFrame::Sunken);
    Panel2->setFixedHeight(1);
    outer->addWidget(Panel2);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(ScaleDimension(kBottomBarHeight));
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(ScaleDimension(16), 0, ScaleDimension(12), 0);
    bar->setSpacing(ScaleDimension(8));
    Label3 = new QLabel(Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->setToolTip(translationPageUrl());
    Label3->setTextFormat(Qt::RichText);
    // The click reaches Label3Click through linkActivated instead of opening the link directly.
    Label3->setOpenExternalLinks(false);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // OK is the default button and Cancel is not auto-default, so Enter triggers OK.
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    for (QPushButton *button : {BitBtn1, BitBtn2})
        button->setMinimumWidth(ScaleDimension(100));
    bar->addWidget(Label3);
    bar->addStretch(1);
    bar->addWidget(BitBtn1);
    bar->addWidget(BitBtn2);
    outer->addWidget(Panel1);

    // These connections exist before the list is filled, which is why FormCreate blocks the list's
    // signals.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { runGuarded([this] { ComboBox1Change(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { runGuarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { runGuarded([this] { BitBtn2Click(); }); });
    connect(Label3, &QLabel::linkActivated, this, [this] { runGuarded([this] { Label3Click(); }); });
}

QString TTranslateForm::tr_(const char *text) const
{
    // The caption literals are UTF-8 English keys of the catalogue.
    return m_catalogue.TranslateString(QString::fromUtf8(text));
}

QString TTranslateForm::translationPageUrl()
{
    return website::url(QStringLiteral("https"), QStringLiteral("/translation/"));
}

void TTranslateForm::FormCreate()
{
    setWindowTitle(tr_("Language"));
    Label1->setText(tr_("User Interface Language:"));
    Label2->setText(tr_("Translated by:"));
    BitBtn1->setText(tr_("OK"));
    BitBtn2->setText(tr_("Cancel"));
    // A link look: blue and underlined; the address itself is the hint.
    Label3->setText(QStringLiteral("<a href=\"%1\" style=\"color:#0000ff; text-decoration:underline;\">%2</a>")
                        .arg(translationPageUrl().toHtmlEscaped(), tr_("Contribute to Translation").toHtmlEscaped()));

    // The blocker lasts to the end of the method, so clearing, filling and selecting raise no
    // change signal; ComboBox1Change runs once, explicitly, below.
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->clear();
    for (const QString &item : languageChooserItems(m_catalogue.LanguageFileList))
        ComboBox1->addItem(QIcon(flagPicturePath(item)), item);
    ComboBox1->setCurrentIndex(initialItem());
    ComboBox1Change();
    // It is recorded after selection, so OK can tell an unchanged choice.
    StartLanguage = ComboBox1->currentText();
}

// The first item, in sorted order, that equals the loaded language's name exactly; with no language
// loaded that name is empty, so a file named only ".lang.txt" (an empty item) is the one chosen.
// When no item matches, the selection stays on "English".
int TTranslateForm::initialItem() const
{
    for (int i = 0; i < ComboBox1->count(); ++i) {
        if (ComboBox1->itemText(i) == m_catalogue.CurrentLanguageName)
            return i;
    }
    // "English" is always an item, so this finds it.
    return ComboBox1->findText(QStringLiteral("English"), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void TTranslateForm::showEvent(QShowEvent *event)
{
    // The dialog's usual place is over the main window; this one opens in the middle of the screen.
    QDialog::showEvent(event);
    // Shows coming from the window system, such as a restore, do not move the dialog.
    if (!event->spontaneous())
        CentreOnScreen(this);
}

void TTranslateForm::ComboBox1Change()
{
    // Each credit name goes on its own line; an empty list empties the box.
    RichEdit1->setPlainText(
        translatorCreditLines(m_catalogue.LanguageFolder, ComboBox1->currentText()).join(QLatin1Char('\n')));
}

void TTranslateForm::BitBtn1Click()
{
    // An unchanged selection closes without touching the setting.
    if (ComboBox1->currentText() == StartLanguage) {
        accept();
        return;
    }
    // Declining keeps the chooser open with the new selection; nothing is stored.
    if (!confirmYesNo(tr_("Restart Application?")))
        return;
    restartInChosenLanguage();
}

void TTranslateForm::restartInChosenLanguage()
{
    // For English this names a file that normally does not exist, so the next start stays English.
    m_setLanguageFile(ComboBox1->currentText() + QStringLiteral(".lang.txt"));
    QApplication::processEvents();
    // A failed start is not detected: the choice is stored and applies whenever the program starts.
    platform::startNewInstance();
    QApplication::processEvents();
    // accept ends the modal exec before the application is told to quit.
    accept();
    QApplication::quit();
}

void TTranslateForm::BitBtn2Click()
{
    reject();
}

void TTranslateForm::Label3Click()
{
    // Handing the address to the browser may fail; nothing is reported.
    platform::openUrl(QUrl(translationPageUrl()));
}
