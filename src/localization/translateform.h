#pragma once
#include <QDialog>
#include <functional>

class Catalogue;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The language chooser: English and every language file found, each with its flag, the selected
// language's translators, and a restart into the chosen language (the catalogue is only loaded at
// start-up).
class TTranslateForm : public QDialog {
    Q_OBJECT
public:
    // `catalogue` is the one in use: its language files are offered and its language is selected.
    // SetLanguageFile stores the chosen file name as the LanguageFile setting at once.
    TTranslateForm(const Catalogue &catalogue, std::function<void(const QString &)> SetLanguageFile,
                   QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *RichEdit1 = nullptr;
    QFrame *Panel2 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    // The text of the item that was selected when the chooser finished opening.
    QString StartLanguage;

    void FormCreate();
    void ComboBox1Change();
    void BitBtn1Click();
    void BitBtn2Click();
    void Label3Click();

    // The translation page of the maker's web site (also the link's hint).
    static QString translationPageUrl();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    int initialItem() const;
    void restartInChosenLanguage();
    QString tr_(const char *text) const;

    const Catalogue &m_catalogue;
    std::function<void(const QString &)> m_setLanguageFile;
};
