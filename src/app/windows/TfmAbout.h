#pragma once
#include <QDialog>

namespace qav {

// The about box "Apie produktą".
class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* parent = nullptr);
};

} // namespace qav
