#pragma once
#include <QDialog>

class QPushButton;
class QTabWidget;

namespace qav {

class MediaFields;
class MediaRules;

// "Media kortelė": the current outlet row of the media chain. "Įrašyti" is bold while
// the row has unsaved changes; Esc and closing ask "Ar išsaugoti pakeitimus?".
class TfmMedia : public QDialog {
    Q_OBJECT
public:
    TfmMedia(MediaRules& rules, QWidget* parent = nullptr);
    ~TfmMedia() override;

    QTabWidget* pages() const { return m_pages; }
    QTabWidget* addressPages() const { return m_addresses; }
    QPushButton* saveButton() const { return m_save; }
    // The legacy rubrics window's card has a tariffs button: the tariffs window on the
    // outlet's newest contract (a new contract when it has none).
    void setTariffsButtonVisible(bool on);

public slots:
    void save();
    void openTariffs();
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void updateSaveButton();
    MediaRules& m_rules;
    MediaFields* m_fields;
    QTabWidget* m_pages;
    QTabWidget* m_addresses;
    QPushButton* m_save;
    QPushButton* m_tariffs;
};

} // namespace qav
