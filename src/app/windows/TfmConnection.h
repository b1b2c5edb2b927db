#pragma once
#include "app/StartUp.h"
#include <QDialog>

class QCheckBox;
class QLabel;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QPushButton;

namespace qav {

class Dialogs;

// The connection dialog: the embedded SQLite file, a PostgreSQL server, or the
// demonstration database (a file of its own, made on first choice).
class TfmConnection : public QDialog {
    Q_OBJECT
public:
    TfmConnection(Dialogs& dialogs, const QString& current, QWidget* parent = nullptr);

    // The connection text and password the fields describe.
    ConnectionRequest request() const;

    QRadioButton* sqliteChoice() const { return m_sqlite; }
    QRadioButton* serverChoice() const { return m_server; }
    QRadioButton* demoChoice() const { return m_demo; }
    QLineEdit* fileEdit() const { return m_file; }
    QLineEdit* hostEdit() const { return m_host; }
    QSpinBox* portEdit() const { return m_port; }
    QLineEdit* databaseEdit() const { return m_database; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLabel* problemLabel() const { return m_problem; }
    QComboBox* sslModeEdit() const { return m_sslMode; }
    QLineEdit* sslRootCertEdit() const { return m_sslRootCert; }

public slots:
    void TestBtnClick();
    void accept() override;

private:
    void load(const QString& current);
    void setFileText(const QString& path);
    // The form field left empty, as a message; empty when every needed field is filled.
    QString missingField() const;
    void chooseFile();
    void backendChanged();
    void hostEdited(const QString& host);

    Dialogs& m_dialogs;
    QRadioButton* m_sqlite;
    QRadioButton* m_server;
    QRadioButton* m_demo;
    QStackedWidget* m_pages;
    QLineEdit* m_file;
    QPushButton* m_browse;
    QLineEdit* m_host;
    QSpinBox* m_port;
    QLineEdit* m_database;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_remember;
    QLabel* m_problem;
    QString m_createFile; // the new file the user agreed to create
    QComboBox* m_sslMode;
    QLineEdit* m_sslRootCert;
    bool m_sslChosen = false; // the user picked a mode: typing a host no longer proposes one
};

// The start-up's prompt shown as TfmConnection.
class QtConnectionPrompt : public ConnectionPrompt {
public:
    QtConnectionPrompt(Dialogs& dialogs, QWidget* parent = nullptr) : m_dialogs(dialogs), m_parent(parent) {}
    std::optional<ConnectionRequest> ask(const QString& current) override;

private:
    Dialogs& m_dialogs;
    QWidget* m_parent;
};

} // namespace qav
