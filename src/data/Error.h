#pragma once
#include <QString>
#include <stdexcept>

namespace qav {

// A failure the general error handler shows with its own text (a database error,
// a rejected statement, a null read as text or number, a missing column).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }
private:
    QString m_text;
};

// A silent stop: the handler that threw it has already told the user why.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// A bad configuration value typed by the user (connection string, filter expression).
class ConfigError : public DbError {
public:
    using DbError::DbError;
};

} // namespace qav
