#pragma once
#include "reports/ExecutionList.h"
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextEdit;
class QToolButton;

namespace qav {

class DatasetModel;
class Dialogs;
class TFilterGrid;
struct OrderSeams;

// "Užsakymų vykdymas": the execution list, its typesetting text and the advertising
// spreadsheet. A child window of the main window.
class TfmVykdymas : public QWidget {
    Q_OBJECT
public:
    // The windows of other parts it calls: the client card and the attached documents
    // through the order seams, the connection dialog for the other installation
    // (nullopt when cancelled; the password typed is kept for this window only).
    struct Hooks {
        OrderSeams* seams = nullptr;
        std::function<std::optional<std::pair<QString, QString>>(const QString& current)> chooseConnection;
    };

    TfmVykdymas(Database& db, Dialogs& dialogs, Hooks hooks, QWidget* parent = nullptr);
    ~TfmVykdymas() override;

    Execution::List& list() { return *m_list; }
    TFilterGrid* grid() const { return m_grid; }
    QTabWidget* tabs() const { return m_tabs; }
    QTabWidget* detailTabs() const { return m_details; }
    QTextEdit* exportBox() const { return m_export; }
    QDateEdit* fromEdit() const { return m_from; }
    QDateEdit* toEdit() const { return m_to; }
    QLineEdit* searchEdit() const { return m_text; }
    QComboBox* outletBox() const { return m_outlet; }
    QRadioButton* kindButton(Execution::Kind k) const { return m_kind[int(k)]; }
    QRadioButton* numberingButton(Execution::Numbering n) const { return m_numbering[int(n)]; }
    QLabel* recordLabel() const { return m_record; }

    Execution::SearchInput searchInput() const;
    Execution::Options options() const;

public slots:
    void Search();           // "I&eškoti", Enter in the search box
    void Typeset();          // "Maketavimui"
    void SaveRtf();          // "Išsaugoti"
    void Tomorrow();         // "<- rytoj"
    void OpenOrderOfRow();   // double-click, "Užsakymas"
    void OpenClientOfRow();  // "Kliento kortelė"
    void OpenAttachments();  // "Užsakymo priedai"
    void ChooseOtherSystem();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildSearchPanel();
    void buildInfoTab();
    void buildExportTab();
    void buildSettingsTab();
    void loadOptions();
    void showRow();
    void exportAdvertising();
    void updateRecord();
    double headingPointSize() const;

    Database& m_db;
    Dialogs& m_dialogs;
    Hooks m_hooks;
    std::unique_ptr<Execution::List> m_list;
    QString m_otherPassword;

    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QComboBox* m_outlet = nullptr;
    QToolButton* m_outletClear = nullptr;
    QLineEdit* m_text = nullptr;
    QRadioButton* m_kind[4] = {};
    QLabel* m_record = nullptr;
    QTabWidget* m_tabs = nullptr;
    TFilterGrid* m_grid = nullptr;
    DatasetModel* m_model = nullptr;
    QTabWidget* m_details = nullptr;
    // details: "Skelbimas"
    QPlainTextEdit* m_adText = nullptr;
    QCheckBox* m_framed = nullptr;
    QCheckBox* m_framedBlack = nullptr;
    QCheckBox* m_logo = nullptr;
    QCheckBox* m_photo = nullptr;
    QRadioButton* m_highlight[4] = {};
    // details: "Reklama"
    QLineEdit* m_layout = nullptr;
    QLineEdit* m_position = nullptr;
    QPlainTextEdit* m_advText = nullptr;
    QCheckBox* m_extraColour = nullptr;
    QCheckBox* m_colour = nullptr;
    QCheckBox* m_saturday = nullptr;
    QCheckBox* m_fixed = nullptr;
    QCheckBox* m_prepaid = nullptr;
    QCheckBox* m_layoutGiven = nullptr;
    QCheckBox* m_promotion = nullptr;
    // "Eksportas"
    QTextEdit* m_export = nullptr;
    QRadioButton* m_numbering[3] = {};
    // "Nustatymai"
    QRadioButton* m_otherAdsOff = nullptr;
    QRadioButton* m_otherAdsOn = nullptr;
    QRadioButton* m_otherInfoOff = nullptr;
    QRadioButton* m_otherInfoOn = nullptr;
    QDateEdit* m_otherFrom = nullptr;
    QRadioButton* m_ourTavrena = nullptr;
    QRadioButton* m_ourKolvisa = nullptr;
    QLabel* m_otherConnection = nullptr;
    QString m_otherText;
};

} // namespace qav
