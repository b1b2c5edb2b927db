#pragma once
#include <QString>

namespace qav {

enum class Backend { SQLite, PostgreSQL };

// The stored connection text: "Driver=SQLite;Database=/path/qav.db" or
// "Driver=PostgreSQL;Server=host;Port=5432;Database=qav;User=agency".
// A password is never part of it.
struct ConnectionString {
    Backend backend = Backend::SQLite;
    QString database;
    QString server;
    int port = 5432;
    QString user;

    // Throws ConfigError with a message naming what is wrong.
    static ConnectionString parse(const QString& text);
    QString toString() const;
    // Short human form for messages: the file, or user@server:port/database.
    QString describe() const;
};

} // namespace qav
