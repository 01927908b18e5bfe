#pragma once
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The editor of the folders a search leaves out (see leaveout.h): a list separated by ";" of names
// and absolute paths. Like the custom types editor it does not block the main window and hands its
// text to its owner when its OK is pressed. The window destroys itself when it closes.
class TFormLeaveOut : public QWidget {
    Q_OBJECT
public:
    // Opens with the list `folders`.
    explicit TFormLeaveOut(const QString &folders, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button1 = nullptr; // OK
    QPushButton *Button2 = nullptr; // Cancel

    void Button1Click();

signals:
    // OK was pressed with this list; a line break typed in the editor became a ";".
    void accepted(const QString &list);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildUi();
    void captionControls();
};
