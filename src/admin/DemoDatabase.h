#pragma once
#include <QDate>
#include <QList>
#include <functional>
#include <QString>

namespace qav {

class TDM;

// The demonstration database: an agency's year and a half of work, made through the
// program's own logic (every detail priced by the order engine, payment plans by
// CalcImokosClick, invoices issued through the invoicing logic), so that a newcomer can
// open a client, an order with priced details of every type, its payment plan and an
// issued invoice. The same seed and reference date give the same rows. The benchmarks
// use the same generator with more orders.
namespace DemoDatabase {

struct Options {
    quint32 seed = 20241001;
    int orders = 300;
    // The day the demonstration is made on: the orders lie in the 18 months before it.
    QDate today = QDate::currentDate();
    // Progress every this many orders (0: none), e.g. for the benchmarks' big sets.
    int progressEvery = 0;
    std::function<void(int done)> progress;
};

struct Summary {
    int orders = 0;
    int details = 0;
    int payments = 0;
    int invoices = 0;
};

// A user of the demonstration database and the password it is given.
struct DemoUser {
    QString login;
    QString password;
    int level = 0;
    QString name;
};
QList<DemoUser> users();

// Fills the data module's database, which must hold a new, empty schema. Throws DbError
// when a step of the program's logic refuses (the database is then not to be used).
Summary fill(TDM& dm, const Options& options = {});

// Creates the SQLite file `path` (which must not exist yet) with the schema and fills it.
Summary create(const QString& path, const Options& options = {});

// What the connection dialog offers: a file of its own beside the user's databases.
QString defaultPath();

} // namespace DemoDatabase

} // namespace qav
