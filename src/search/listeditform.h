#pragma once
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// A small window that edits one list as text: a label, the memo, OK and Cancel. It does not block
// the main window; several may be open at once, each handing its own text to its owner when its OK
// is pressed (accepted). Esc, in the memo too, is Cancel. The window destroys itself when it closes.
// The windows for the custom file types and for the folders to leave out are this one with their
// own captions and their own reading of the text.
class TListEditForm : public QWidget {
    Q_OBJECT
public:
    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button1 = nullptr; // OK
    QPushButton *Button2 = nullptr; // Cancel

    // OK: hands the text over (see accepted) and closes.
    virtual void Button1Click();
    void Button2Click();
    // Esc in the memo closes the window; returns true when the key was used.
    bool Memo1KeyPress(int key);

signals:
    // OK was pressed with this text, as the window reads it.
    void accepted(const QString &text);

protected:
    TListEditForm(const QString &objectName, int memoWidth, QWidget *parent);
    // The memo starts with `text`, the cursor at its end ready for another entry.
    void startWith(const QString &text);
    // Called once the captions are set: the window takes its size and goes to the screen's centre.
    void fitAndCentre();
    // The memo's text as it is handed over.
    virtual QString acceptedText() const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildUi(int memoWidth);
};
