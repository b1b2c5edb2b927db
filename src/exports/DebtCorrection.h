#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace qav {

class Database;
class Dialogs;

// The debt correction ("Korekcija"): writes the accounting program's balances
// (`Suvestine`) into the clients' cards and reconciles the unpaid payments up to a fixed
// cut-off with those balances, marking as paid, oldest first, what the balance shows
// settled. Every pass needs the administrator's level.
class DebtCorrection {
public:
    // What the window shows: the log (newest counter on top) and a repaint after each client.
    DebtCorrection(Database& db, Dialogs& dialogs, std::function<void()> repaint = {});

    static QDate cutOff() { return QDate(2008, 11, 30); }
    static QString note() { return QStringLiteral(" (Padengimas 2008.12.10)"); }

    // "Surašyti skolas į korteles". One transaction.
    bool writeBalances();
    // "Suderinti sąskaitas klientams" / "Suderinti sąskaitas agentūroms". Each client's
    // updates are one transaction; a failed update is logged and the rest goes on.
    bool reconcileClients() { return reconcile(false); }
    bool reconcileAgencies() { return reconcile(true); }

    const QStringList& log() const { return m_log; }
    void clearLog() { m_log.clear(); }

private:
    bool allowed();
    bool reconcile(bool agencies);
    void line(const QString& text, bool onTop = false);

    Database& m_db;
    Dialogs& m_dialogs;
    std::function<void()> m_repaint;
    QStringList m_log;
};

} // namespace qav
