/*
 * Implements the qav-admin command line. run parses the arguments into Options, dispatches on the
 * command word, and turns a Failure, DbError or std::exception into one message on io.err with the
 * Failed status. Commands that touch a database take their connection text from --connection or
 * the stored setting. openDatabase parses that text, checks the SQLite file and retries the
 * connection with a prompted password. init needs an empty database; upgrade and check go through
 * openFilled, which needs existing QAV tables; demo builds a new SQLite file through DemoDatabase.
 * All output goes through the Io callbacks, so tests can capture every line.
 */
#include "admin/AdminTool.h"
#include "admin/DemoDatabase.h"
#include "admin/IntegrityCheck.h"
#include "app/ConnectionFailure.h"
#include "app/FirstRun.h"
#include "app/Passwords.h"
#include "app/Version.h"
#include "data/ConnectionString.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"
#include "data/Settings.h"
#include <QDir>
#include <QFileInfo>
#include <memory>

namespace qav::AdminTool {

namespace {

// Filled by parse: command is the first word that is not an option, and operands are all the words
// after it.
struct Options {
    QString command;
    QStringList operands;
    QString connection;
    bool connectionGiven = false;
    bool help = false;
    int orders = 0; // demo: 0 = the default size
    // Stays empty unless --seed was given, so demo keeps DemoDatabase's own default seed.
    std::optional<quint32> seed;
};

// Thrown for a usage error or a failure already put into words.
struct Failure {
    QString text;
};

// Reads the arguments left to right. An option that takes a value consumes the next argument
// whatever it is, so "--connection --help" takes "--help" as the connection text. A lone "-" is
// not treated as an option and becomes the command or an operand. A missing value or an unknown
// option throws Failure.
Options parse(const QStringList& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--help" || a == u"-h" || a == u"help") {
            o.help = true;
        } else if (a == u"--connection" || a == u"-c") {
            if (i + 1 >= args.size())
                throw Failure{QStringLiteral("Po %1 trūksta prisijungimo eilutės.").arg(a)};
            o.connection = args[++i];
            o.connectionGiven = true;
        } else if (a.startsWith(QLatin1String("--connection="))) {
            o.connection = a.mid(int(qstrlen("--connection=")));
            o.connectionGiven = true;
        } else if (a == u"--orders" || a == u"--seed") {
            bool ok = false;
            // A missing next argument leaves ok false. --orders accepts 1 to 4294967295 and --seed
            // accepts 0 to 4294967295, so "--orders 0" and "--seed -1" are both refused.
            const qlonglong v = i + 1 < args.size() ? args[i + 1].toLongLong(&ok) : 0;
            if (!ok || v < (a == u"--orders" ? 1 : 0) || v > 4294967295LL)
                throw Failure{QStringLiteral("Po %1 laukiama skaičiaus.").arg(a)};
            ++i;
            // --orders values above 10000000 are clamped before the int cast, so 4294967295
            // becomes 10000000 rather than overflowing; --seed keeps the full 32-bit range.
            if (a == u"--orders")
                o.orders = int(std::min<qlonglong>(v, 10000000));
            else
                o.seed = quint32(v);
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            throw Failure{QStringLiteral("Nežinoma parinktis: %1 (žr. qav-admin --help).").arg(a)};
        } else if (o.command.isEmpty()) {
            o.command = a;
        } else {
            o.operands << a;
        }
    }
    return o;
}

// An explicit --connection wins even when its text is empty. Otherwise the stored "Connection"
// setting is used, and a blank or whitespace-only setting is a usage failure that shows both
// connection forms.
QString connectionText(const Options& o)
{
    if (o.connectionGiven)
        return o.connection;
    const QString stored = Settings::read(QStringLiteral("Connection"), QStringLiteral("ConnectionStrings"));
    if (stored.trimmed().isEmpty())
        throw Failure{QStringLiteral("Nenurodyta duomenų bazė: --connection \"Driver=SQLite;Database=/kelias/qav.db\" arba "
                                     "--connection \"Driver=PostgreSQL;Server=…;Port=5432;Database=qav;User=…\".")};
    return stored;
}

// Opens the database of the command. Only init may create an SQLite file.
std::unique_ptr<Database> openDatabase(const QString& text, bool mayCreate, Io& io)
{
    ConnectionString cs;
    try {
        cs = ConnectionString::parse(text);
    } catch (const DbError& e) {
        throw Failure{ConnectionFailure::describe(e, text).fullText()};
    }
    // Only SQLite names a file. A missing file is refused unless mayCreate is set; for init, a
    // missing folder is created first so the open has somewhere to put the file.
    if (cs.backend == Backend::SQLite) {
        const QFileInfo file(cs.database);
        if (!file.exists()) {
            if (!mayCreate)
                throw Failure{QStringLiteral("Duomenų bazės failas %1 nerastas.").arg(QDir::toNativeSeparators(file.absoluteFilePath()))};
            if (!file.dir().exists() && !QDir().mkpath(file.absolutePath()))
                throw Failure{QStringLiteral("Nepavyko sukurti aplanko %1.").arg(QDir::toNativeSeparators(file.absolutePath()))};
        }
    }
    // No password first: libpq's password file or environment; then, on a terminal, a prompt.
    QString password;
    // Attempt 0 uses an empty password. After a failure that ConnectionFailure says needs a
    // password, a prompt follows on attempts 0, 1 and 2, so there are at most three prompts and
    // four opens. Any other failure, a missing askPassword callback, or a nullopt answer throws
    // the described failure instead.
    for (int attempt = 0;; ++attempt) {
        try {
            return Database::open(cs, password);
        } catch (const DbError& e) {
            const ConnectionFailure f = ConnectionFailure::describe(e, text);
            std::optional<QString> typed;
            if (f.askPassword() && attempt < 3 && io.askPassword)
                typed = io.askPassword(QStringLiteral("Vartotojo „%1“ slaptažodis (%2:%3): ").arg(cs.user, cs.server).arg(cs.port));
            if (!typed)
                throw Failure{f.fullText()};
            password = *typed;
        }
    }
}

// Refuses a database that already has QAV tables. It also asks for the administrator password
// before the transaction starts, so a missing or empty password stops init before any table is
// created.
int init(const Options& o, Io& io)
{
    std::unique_ptr<Database> db = openDatabase(connectionText(o), true, io);
    if (!Schema::isEmpty(*db))
        throw Failure{QStringLiteral("Duomenų bazėje %1 jau yra QAV lentelių: init skirtas tik tuščiai duomenų bazei.")
                          .arg(db->connection().describe())};
    const std::optional<QString> password = io.newAdministratorPassword ? io.newAdministratorPassword() : std::nullopt;
    if (!password || password->isEmpty())
        throw Failure{QStringLiteral("Nenurodytas pirmojo administratoriaus slaptažodis: nieko nesukurta.")};

    // Schema creation, the first administrator row and that row's password hash share one
    // transaction, so a throw at any step skips the commit. The hash is written by a separate
    // UPDATE that matches the row by administratorLogin.
    Transaction tx(*db);
    Schema::instance().create(*db);
    Dataset employees(db.get(), QStringLiteral("VadybADS"));
    employees.setSql(QStringLiteral("select * from darbuotojai order by pavarde"));
    ensureFirstAdministrator(*db, employees);
    db->exec(QStringLiteral("UPDATE darbuotojai SET slaptazodis = :h WHERE loginas = :l"),
             {{QStringLiteral("h"), Passwords::hash(*password)}, {QStringLiteral("l"), administratorLogin()}});
    tx.commit();
    io.out(QStringLiteral("Sukurta QAV duomenų bazė %1 (struktūros versija %2). Administratorius: %3.")
               .arg(db->connection().describe())
               .arg(Schema::kVersion)
               .arg(administratorLogin()));
    return Ok;
}

// The opener shared by upgrade and check. It passes mayCreate as false, so a missing SQLite file
// is refused, and a database without QAV tables is refused with a pointer to init.
std::unique_ptr<Database> openFilled(const Options& o, Io& io)
{
    std::unique_ptr<Database> db = openDatabase(connectionText(o), false, io);
    if (Schema::isEmpty(*db))
        throw Failure{QStringLiteral("Duomenų bazėje %1 nėra QAV lentelių: naujai duomenų bazei paleiskite qav-admin init.")
                          .arg(db->connection().describe())};
    return db;
}

int upgrade(const Options& o, Io& io)
{
    std::unique_ptr<Database> db = openFilled(o, io);
    const SchemaUpgrade::Report r = SchemaUpgrade::run(*db);
    if (r.from == r.to)
        io.out(QStringLiteral("Duomenų bazė jau naujausios versijos (%1): nieko nekeista.").arg(r.to));
    else
        io.out(QStringLiteral("Duomenų bazė atnaujinta: versija %1 → %2.").arg(r.from).arg(r.to));
    // A report that stops below Schema::kVersion means some steps did not apply. The command
    // returns Failed even though the earlier steps may already have changed the database.
    if (r.to < Schema::kVersion) {
        io.err(QStringLiteral("Ne visi žingsniai pavyko (versija %1, reikia %2): vartotojas „%3“ neturi teisės keisti "
                              "duomenų bazės struktūros. Paleiskite upgrade duomenų bazės savininko vardu.")
                   .arg(r.to)
                   .arg(Schema::kVersion)
                   .arg(db->connection().user));
        return Failed;
    }
    return Ok;
}

int check(const Options& o, Io& io)
{
    std::unique_ptr<Database> db = openFilled(o, io);
    // Runs before IntegrityCheck; an exception from it skips the check and reaches run's handlers.
    SchemaUpgrade::refuseNewer(*db);
    const QStringList findings = IntegrityCheck::run(*db);
    for (const QString& f : findings)
        io.out(f);
    // Each finding goes to io.out on its own line, while the summary goes to io.err, so standard
    // output holds only findings. The status is Ok when there are none and Findings otherwise.
    if (findings.isEmpty()) {
        io.err(QStringLiteral("Klaidų nerasta."));
        return Ok;
    }
    io.err(QStringLiteral("Rasta neatitikimų: %1.").arg(findings.size()));
    return Findings;
}

// Needs exactly one operand, the new file. --orders and --seed replace DemoDatabase's defaults
// only when given, and progress goes to io.err every 1000 orders.
int demo(const Options& o, Io& io)
{
    if (o.operands.size() != 1)
        throw Failure{QStringLiteral("Nurodykite vieną naują failą: qav-admin demo FAILAS.")};
    DemoDatabase::Options options;
    if (o.orders > 0)
        options.orders = o.orders;
    if (o.seed)
        options.seed = *o.seed;
    options.progressEvery = 1000;
    options.progress = [&io](int done) { io.err(QStringLiteral("Užsakymų: %1").arg(done)); };
    // Made absolute so the connection string printed at the end works from any working folder.
    const QString path = QFileInfo(o.operands.constFirst()).absoluteFilePath();
    const DemoDatabase::Summary s = DemoDatabase::create(path, options);
    io.out(QStringLiteral("Sukurta demonstracinė duomenų bazė %1: užsakymų %2, detalių %3, įmokų %4, sąskaitų %5.")
               .arg(QDir::toNativeSeparators(path))
               .arg(s.orders)
               .arg(s.details)
               .arg(s.payments)
               .arg(s.invoices));
    io.out(QStringLiteral("Prisijungimo eilutė: Driver=SQLite;Database=%1").arg(path));
    return Ok;
}

} // namespace

// The login that init updates with the typed password; ensureFirstAdministrator is expected to
// create a row under it.
QString administratorLogin()
{
    return QStringLiteral("Administratorius");
}

QString helpText()
{
    return QStringLiteral(
        "Usage / Naudojimas: qav-admin COMMAND [--connection TEXT]\n"
        "\n"
        "  init       create the schema in an empty database with the first administrator\n"
        "             (login \"Administratorius\"; the password is asked on the terminal, twice,\n"
        "             or read as one line of standard input)\n"
        "             sukuria struktūrą tuščioje duomenų bazėje ir pirmąjį administratorių\n"
        "  upgrade    run the numbered upgrade steps, report the versions from and to\n"
        "             atnaujina duomenų bazės struktūrą ir parodo versijas\n"
        "  check      report inconsistencies without changing anything (one line each)\n"
        "             patikrina duomenis nieko nekeisdamas (po eilutę kiekvienam radiniui)\n"
        "  demo FILE [--orders N] [--seed N]\n"
        "             create the demonstration database in a new SQLite file (300 orders)\n"
        "             sukuria demonstracinę duomenų bazę naujame SQLite faile\n"
        "  version    the program's and the schema's versions / programos ir struktūros versijos\n"
        "\n"
        "  --connection TEXT   \"Driver=SQLite;Database=/path/qav.db\" or\n"
        "                      \"Driver=PostgreSQL;Server=host;Port=5432;Database=qav;User=agency\"\n"
        "                      (default: the connection stored by the program for this user)\n"
        "\n"
        "Passwords are never arguments: the PostgreSQL password file (~/.pgpass) or PGPASSWORD,\n"
        "else a prompt on the terminal. / Slaptažodžiai neperduodami argumentais.\n"
        "Exit status: 0 done (check: clean), 1 check found inconsistencies, 2 failed.\n");
}

// With no command, or with --help, the help text is printed: to out with Ok when it was asked for,
// or to err with Failed when the command is missing. Help wins over any command given with it.
int run(const QStringList& args, Io& io)
{
    try {
        const Options o = parse(args);
        if (o.help || o.command.isEmpty()) {
            (o.help ? io.out : io.err)(helpText());
            return o.help ? Ok : Failed;
        }
        // Every command except demo refuses extra operands; demo checks its own operand count.
        const auto noOperands = [&o] {
            if (!o.operands.isEmpty())
                throw Failure{QStringLiteral("Perteklinis argumentas: %1.").arg(o.operands.constFirst())};
        };
        if (o.command == u"version") {
            noOperands();
            io.out(QStringLiteral("qav-admin (%1) %2 (build %3); duomenų bazės struktūros versija %4")
                       .arg(Version::product(), Version::number(), Version::date())
                       .arg(Schema::kVersion));
            return Ok;
        }
        if (o.command == u"init") {
            noOperands();
            return init(o, io);
        }
        if (o.command == u"upgrade") {
            noOperands();
            return upgrade(o, io);
        }
        if (o.command == u"check") {
            noOperands();
            return check(o, io);
        }
        if (o.command == u"demo")
            return demo(o, io);
        throw Failure{QStringLiteral("Nežinoma komanda: %1 (žr. qav-admin --help).").arg(o.command)};
    } catch (const Failure& f) {
        io.err(f.text);
    } catch (const DbError& e) {
        io.err(e.text());
    } catch (const std::exception& e) {
        io.err(QString::fromUtf8(e.what()));
    }
    // Reached only after one of the handlers has written its message.
    return Failed;
}

} // namespace qav::AdminTool
