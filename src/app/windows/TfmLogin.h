#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qav {

class Dialogs;
class TDM;

// The login dialog "Prisijungimas". tag() is 2 after a successful login, else 0.
class TfmLogin : public QDialog {
    Q_OBJECT
public:
    // Runs the first-run check (an empty employees table gets the first administrator).
    TfmLogin(TDM& dm, Dialogs& dialogs, QWidget* parent = nullptr);

    int tag() const { return m_tag; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* passwordEdit() const { return m_password; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

public slots:
    void GeraiBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void FormCreate();
    void FormShow();
    void fitToContents();

    TDM& m_dm;
    Dialogs& m_dialogs;
    int m_tag = 0;
    QLabel* m_company;
    QLineEdit* m_name;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace qav
