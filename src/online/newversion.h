#pragma once
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <cstdint>

class Catalogue;
class QFrame;
class QPropertyAnimation;
class QTimer;
class QToolButton;
struct AppState;
namespace online {
struct UpdateCheckResult;
}

// The notice's link: a label that reports clicks and keeps its mouse presses to itself, so that a
// press on it never starts dragging the notice.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The small "UPDATE AVAILABLE" notice in the top-right corner of the screen. It never takes the
// keyboard focus, grows into view, closes itself when the countdown runs out and can be dragged.
class TNewVer : public QWidget {
    Q_OBJECT
public:
    // mainWindow keeps the keyboard focus and owns the notice; the notice names the product of
    // `state` and the version `found`, and its link opens the download page of `found`.
    TNewVer(QWidget *mainWindow, const AppState &state, const Catalogue &catalogue,
            const online::UpdateCheckResult &found);

    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QFrame *Panel2 = nullptr;
    QLabel *Label1 = nullptr;
    TLinkLabel *Label2 = nullptr;
    QFrame *Panel3 = nullptr;
    QToolButton *Button1 = nullptr;
    QTimer *TimerStart = nullptr;
    QTimer *TimerClose = nullptr;
    QTimer *TimerLink = nullptr;
    // Seconds left before the notice closes itself.
    int64_t NoticeTicksLeft = 11;

    void FormCreate(const AppState &state, const Catalogue &catalogue, const QString &newVersion);
    void Label2Click();
    void Button1Click();
    void TimerStartTimer();
    void TimerCloseTimer();
    void TimerLinkTimer();

    // The page the link opens: the download page of the answer when it is a web address, else the
    // maker's home page.
    static QString linkTarget(const QString &downloadUrl);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildUi();
    void animateGeometry(const QRect &from, const QRect &to, bool closeWhenDone);
    QRect centrePoint() const;
    void releaseFixedSize();
    void handFocusBack();

    QPointer<QWidget> m_mainWindow;
    QString m_downloadUrl; // the download page the answer named
    QPointer<QPropertyAnimation> m_animation;
    bool m_dragging = false;
    QPoint m_lastCursor;
    QRect m_fullGeometry;
};
