#pragma once
#include <QWidget>

class QProgressBar;

namespace qav {

// The splash window: product caption, version, date, progress of the start-up.
class TfmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfmSplash(QWidget* parent = nullptr);
    void setProgress(int value);
    int progress() const;

private:
    QProgressBar* m_progress;
};

} // namespace qav
