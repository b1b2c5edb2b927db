#pragma once
#include "documents/ScanImage.h"
#include <QDialog>
#include <QScrollArea>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

namespace qav {

class Dialogs;
class Scanner;

// A scrolling frame whose picture is dragged with the left mouse button; the scroll
// bars keep it inside the frame's edges.
class DragScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit DragScrollArea(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    QLabel* picture() const { return m_picture; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLabel* m_picture;
    QPoint m_last;
    bool m_dragging = false;
};

// "Dokumento skenavimas": scan one page, choose the JPEG quality and the stored size,
// see both images and the stored size. tag() is 1 after "Saugoti", 0 after "Atšaukti".
class TfmPolisasScan : public QDialog {
    Q_OBJECT
public:
    TfmPolisasScan(Scanner& scanner, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfmPolisasScan() override;

    int tag() const { return m_tag; }
    ScanWindowLogic& logic() { return m_logic; }

    QPushButton* scanButton() const { return m_scan; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QSlider* qualitySlider() const { return m_quality; }
    QSlider* resolutionSlider() const { return m_step; }
    QLabel* qualityText() const { return m_qualityText; }
    QLabel* resolutionText() const { return m_resolutionText; }
    QLabel* smallestText() const { return m_smallest; }
    QLabel* largestText() const { return m_largest; }
    QLabel* sizeText() const { return m_size; }
    QComboBox* sources() const { return m_sources; }
    DragScrollArea* scannedView() const { return m_scanned; }
    DragScrollArea* storedView() const { return m_stored; }

    // "Skenuoti".
    void scanClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    // Escape: as "Atšaukti".
    void reject() override;

private:
    void fillSources();
    void showValues();
    void showImages();
    void sliderMoved();

    Scanner& m_scanner;
    Dialogs& m_dialogs;
    ScanWindowLogic m_logic;
    int m_tag = 0;
    bool m_showing = false;
    QPushButton* m_scan;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QSlider* m_quality;
    QSlider* m_step;
    QLabel* m_qualityText;
    QLabel* m_resolutionText;
    QLabel* m_smallest;
    QLabel* m_largest;
    QLabel* m_size;
    QComboBox* m_sources;
    QProgressBar* m_progress;
    DragScrollArea* m_scanned;
    DragScrollArea* m_stored;
};

} // namespace qav
