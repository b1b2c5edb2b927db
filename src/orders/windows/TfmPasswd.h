#pragma once
#include "data/Dialogs.h"
#include <QDialog>

class QLineEdit;

namespace qav {

// The lock password prompt ("Slaptažodis"): one masked field and "&Toliau". exec() gives
// 1 after "&Toliau" or Enter in the field and 0 when closed any other way.
class TfmPasswd : public QDialog {
    Q_OBJECT
public:
    explicit TfmPasswd(QWidget* parent = nullptr);
    QString text() const;
    QLineEdit* edit() const { return m_edit; }

private:
    QLineEdit* m_edit;
};

// The program's Dialogs with the lock password asked through TfmPasswd; everything else
// goes to `inner`.
class PasswdDialogs : public Dialogs {
public:
    PasswdDialogs(Dialogs& inner, QWidget* parent) : m_inner(inner), m_parent(parent) {}
    void info(const QString& t) override { m_inner.info(t); }
    void warning(const QString& t) override { m_inner.warning(t); }
    void error(const QString& t) override { m_inner.error(t); }
    void plain(const QString& t) override { m_inner.plain(t); }
    bool confirm(const QString& t) override { return m_inner.confirm(t); }
    bool confirmWith(Kind icon, const QString& t) override { return m_inner.confirmWith(icon, t); }
    std::optional<QString> askText(const QString& c, const QString& p, const QString& i = {}) override { return m_inner.askText(c, p, i); }
    std::optional<QString> askPassword(const QString& caption, const QString& prompt) override;
    std::optional<QDate> askDate(const QString& c, const QString& p, const QDate& i = {}) override { return m_inner.askDate(c, p, i); }
    QString openFile(const QString& c, const QString& f = {}, const QString& d = {}) override { return m_inner.openFile(c, f, d); }
    QString saveFile(const QString& c, const QString& f = {}, const QString& s = {}) override { return m_inner.saveFile(c, f, s); }
    void errorDetails(const QString& t, const QString& d) override { m_inner.errorDetails(t, d); }
    bool openWithProgram(const QString& path) override { return m_inner.openWithProgram(path); }

private:
    Dialogs& m_inner;
    QWidget* m_parent;
};

} // namespace qav
