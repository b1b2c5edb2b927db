#pragma once
#include <QDialog>

namespace qav {

class Dialogs;
class MediaGrid;
class RubricPicker;

// "Paslaugų parinkimas": the rubrics a contract's tariff lacks; double-click adds one.
class TfmPaslaugosSelect : public QDialog {
    Q_OBJECT
public:
    TfmPaslaugosSelect(RubricPicker& picker, Dialogs& dialogs, QWidget* parent = nullptr);
    MediaGrid* grid() const { return m_grid; }

public slots:
    void add();
    void reject() override;

private:
    RubricPicker& m_picker;
    Dialogs& m_dialogs;
    MediaGrid* m_grid;
};

} // namespace qav
