#pragma once
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The editor of the CUSTOMIZED category's extension list. It does not block the main window;
// several may be open at once, each handing its own text to its owner when its OK is pressed. The
// window destroys itself when it closes.
class TFormCustomFileTypes : public QWidget {
    Q_OBJECT
public:
    // Opens with the list `customFileTypes`.
    explicit TFormCustomFileTypes(const QString &customFileTypes, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button1 = nullptr; // OK
    QPushButton *Button2 = nullptr; // Cancel

    void FormCreate();
    void Button1Click();
    void Button2Click();
    // Esc in the memo closes the window; returns true when the key was used.
    bool Memo1KeyPress(int key);

signals:
    // OK was pressed with this text, as typed.
    void accepted(const QString &typed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildUi();
    void centreOnScreen();

    const QString m_customFileTypes; // the list the memo starts with
};
