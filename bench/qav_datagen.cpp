// Fills a new database with an agency's work for the benchmarks: the demonstration
// database's generator (orders priced by the order engine, payment plans, invoices),
// only bigger. One generator serves both.
// Usage: qav_datagen [--orders N] [--seed N] <new sqlite file | connection text of an empty database>
#include "admin/DemoDatabase.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/TDM.h"
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

using namespace qav;

int main(int argc, char** argv)
{
    // The invoices are laid out with fonts: a GUI application, offscreen without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    DemoDatabase::Options options;
    options.orders = 200000;
    QString target;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--orders" && i + 1 < args.size())
            options.orders = args[++i].toInt();
        else if (args[i] == u"--seed" && i + 1 < args.size())
            options.seed = args[++i].toUInt();
        else
            target = args[i];
    }
    if (target.isEmpty() || options.orders <= 0) {
        std::fprintf(stderr, "usage: qav_datagen [--orders N] [--seed N] <new sqlite file | connection text>\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    options.progressEvery = 5000;
    options.progress = [&timer](int done) { std::fprintf(stderr, "%d orders, %lld ms\n", done, timer.elapsed()); };
    try {
        DemoDatabase::Summary s;
        if (!target.contains(u'=')) {
            s = DemoDatabase::create(QFileInfo(target).absoluteFilePath(), options);
        } else {
            std::unique_ptr<Database> db = Database::open(ConnectionString::parse(target));
            if (!Schema::isEmpty(*db)) {
                std::fprintf(stderr, "the database is not empty\n");
                return 2;
            }
            Schema::instance().create(*db);
            TDM dm;
            dm.setDatabase(std::move(db));
            s = DemoDatabase::fill(dm, options);
            dm.setDatabase(nullptr);
        }
        std::fprintf(stderr, "done: %d orders, %d details, %d payments, %d invoices in %lld ms\n", s.orders, s.details,
                     s.payments, s.invoices, timer.elapsed());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
