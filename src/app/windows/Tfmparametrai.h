#pragma once
#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace qav {

class Dataset;
class Dialogs;

// "Parametrai": the settings row db_info (the shared dataset InfoTB) in three pages.
// Every field writes to the row as it is changed; "Įrašyti" saves, closing asks.
class Tfmparametrai : public QDialog {
    Q_OBJECT
public:
    Tfmparametrai(Dataset& info, Dialogs& dialogs, QWidget* parent = nullptr);
    ~Tfmparametrai() override;

    QTabWidget* pages() const { return m_pages; }
    // Shows or hides the lock password panel (collapsed at first).
    void setPasswordPanelOpen(bool open);
    // Re-reads every field from the row.
    void loadFields();

public slots:
    void save();          // "Įrašyti"
    void changePassword(); // "Keisti"
    void changeMasterPassword(); // "Keisti" of the master password
    void chooseLogo();    // double-click on the logo

    // Every way of closing: asks about unsaved changes, remembers the placement.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        QString field;
        std::function<void()> load; // row -> control
    };
    QWidget* buildSystemPage();
    QWidget* buildOtherPage();
    QLineEdit* lineEdit(const QString& field, bool integer = false);
    void bind(const QString& field, std::function<void()> load);
    void store(const QString& field, const QVariant& value); // control -> row
    void showLogo();

    Dataset& m_info;
    Dialogs& m_dialogs;
    QList<Binding> m_bindings;
    bool m_loading = false;
    bool m_shownOnce = false;
    QTabWidget* m_pages = nullptr;
    QLabel* m_logo = nullptr;
    QWidget* m_passwordBody = nullptr;
    QPushButton* m_passwordToggle = nullptr;
    QLineEdit* m_oldPassword = nullptr;
    QLineEdit* m_masterOld = nullptr;
    QLineEdit* m_masterNew = nullptr;
    QLineEdit* m_masterRepeat = nullptr;
    QLineEdit* m_newPassword = nullptr;
    QLineEdit* m_repeatPassword = nullptr;
};

} // namespace qav
