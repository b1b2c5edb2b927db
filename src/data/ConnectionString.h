#pragma once
#include <QString>
#include <QStringList>

namespace qav {

enum class Backend { SQLite, PostgreSQL };

// The stored connection text: "Driver=SQLite;Database=/path/qav.db" or
// "Driver=PostgreSQL;Server=host;Port=5432;Database=qav;User=agency;SSLMode=verify-full;
// SSLRootCert=/path/root.crt". A password is never part of it.
struct ConnectionString {
    Backend backend = Backend::SQLite;
    QString database;
    QString server;
    int port = 5432;
    QString user;
    // libpq's sslmode (disable, prefer, require, verify-ca, verify-full); empty: prefer.
    QString sslMode;
    // The root certificate(s) a verify-ca / verify-full server certificate must chain to.
    QString sslRootCert;

    static QStringList sslModes();

    // Throws ConfigError with a message naming what is wrong.
    static ConnectionString parse(const QString& text);
    QString toString() const;
    // Short human form for messages: the file, or user@server:port/database.
    QString describe() const;
};

} // namespace qav
