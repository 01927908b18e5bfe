#pragma once
#include "about/matrixrain.h"

#include <QDialog>
#include <QImage>
#include <QPoint>

class Catalogue;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
struct AppState;

// The About box: a small black tool window with the program's icon, logo, name and version, the
// maker's web site, an Info menu, a falling-character animation around its central panel, and a
// hidden picture behind that panel.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // Names the product and version of `state`; its texts come from `catalogue`. Both outlive the box.
    TAboutBox(const AppState &state, const Catalogue &catalogue, QWidget *parent = nullptr);

    QFrame *PanelEgg = nullptr;
    QLabel *ImageEgg = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Image2 = nullptr;
    QFrame *Bevel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QLabel *Label5 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Credits1 = nullptr, *Howtouninstall1 = nullptr, *LicensePrivacyPolicy1 = nullptr;
    QTimer *tmTimer = nullptr;
    QTimer *TimerEgg = nullptr;

    // The animation's state, readable for tests.
    const MatrixRain &matrix() const { return m_matrix; }
    const QImage &surface() const { return outCanvas; }

    void FormCreate();
    void HighDPIImageYukle();
    void tmTimerTimer();
    void Image1DblClick();
    void ImageEggDblClick();
    void TimerEggTimer();
    void BitBtn1Click();
    void BitBtn2Click();
    void Credits1Click();
    void Howtouninstall1Click();
    void LicensePrivacyPolicy1Click();
    void Label5Click();

    // The licence text beside the executable, and the maker's web addresses.
    static QString licensePath();
    static QString homePageUrl();
    static QString creditsUrl();
    static QString uninstallUrl();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    void buildPanel();
    void buildHiddenPicture();
    void InitMatrix();
    void SetupMatrix();
    void paintCells(const std::vector<MatrixCell> &cells);
    bool linkStripEvent(QEvent *event);
    void FormMouseDown(const QMouseEvent *event);
    void FormMouseMove(const QMouseEvent *event);
    void FormMouseUp();
    QString tr_(const char *text) const;

    const AppState &m_state;
    const Catalogue &m_catalogue;
    MatrixRain m_matrix;
    QImage outCanvas;
    bool dragging = false;
    int dx = 0;
    int dy = 0;
    bool m_watchingScreen = false;
};
