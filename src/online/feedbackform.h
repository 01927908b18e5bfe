#pragma once
#include <QDialog>
#include <QFrame>
#include <QString>
#include <QStringList>

class Catalogue;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct AppState;

// A panel that acts as a toggle button: a picture at its left and a caption. Selected, it shows the
// highlight colours and a lowered bevel.
class TChoicePanel : public QFrame {
    Q_OBJECT
public:
    TChoicePanel(QWidget *parent, const char *name, const char *imageName, const QString &picture);

    QLabel *Image = nullptr;
    QString caption() const;
    void setCaption(const QString &text);
    bool isSelected() const;
    void setSelected(bool selected);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_caption = nullptr;
};

// The feedback window: a like or dislike choice, the text, an optional reply address, and Send.
class TFeedbackForm : public QDialog {
    Q_OBJECT
public:
    // Sends the program's title and version of `state`; its texts come from `catalogue`. Both outlive
    // the window.
    TFeedbackForm(const AppState &state, const Catalogue &catalogue, QWidget *parent = nullptr);

    QFrame *Panel3 = nullptr;
    TChoicePanel *Panel4 = nullptr;
    TChoicePanel *Panel5 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QFrame *Panel2 = nullptr;
    QPushButton *BitBtn1 = nullptr;

    static constexpr int MemoMaxLength = 10000;
    static constexpr int EditMaxLength = 100;

    void FormCreate();
    void Image1Click();
    void Image2Click();
    void BitBtn1Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void limitMemoLength();
    // Posts the fields and waits for the answer while the window keeps painting; empty on failure.
    QString sendAndWait(const QStringList &fields);
    void showSuccess();
    void showFailure();

    QString tr_(const QString &text) const;

    const AppState &m_state;
    const Catalogue &m_catalogue;
    bool m_sending = false;
};
