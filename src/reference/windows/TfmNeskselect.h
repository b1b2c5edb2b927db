#pragma once
#include <QDialog>

namespace qav {

class Dialogs;
class MediaGrid;
class WordPicker;

// "Neskaičiuojami žodžiai": the words a contract does not exclude yet; double-click
// adds one, "Visus " adds them all and closes.
class TfmNeskselect : public QDialog {
    Q_OBJECT
public:
    TfmNeskselect(WordPicker& picker, Dialogs& dialogs, QWidget* parent = nullptr);
    MediaGrid* grid() const { return m_grid; }

public slots:
    void add();
    void addAll();
    void reject() override;

private:
    WordPicker& m_picker;
    Dialogs& m_dialogs;
    MediaGrid* m_grid;
};

} // namespace qav
