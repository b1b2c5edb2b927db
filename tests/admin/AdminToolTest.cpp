/*
 * Drives the qav-admin command-line tool through AdminTool::run with a scripted terminal, then
 * checks its exit status and the exact lines it writes to each stream. The admin helper collects
 * both streams into an Outcome and answers the password prompts. The fixtures build the
 * --connection argument from the scratch database, so every command works on the test's own
 * database. AdminToolEmptyDb starts with no QAV tables and covers init and the refusals of upgrade
 * and check. AdminToolDb starts with the full schema and covers upgrade, a newer database and
 * check findings. A plain test covers argument errors, a missing file, help and version without
 * any database.
 */
#include "admin/AdminTool.h"
#include "app/Passwords.h"
#include "common/TestDb.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qav::test {

namespace {

// What one run leaves behind: the exit status and every line written to each stream, in the order
// written.
struct Outcome {
    // Stays -1 until it is replaced by the value AdminTool::run returns.
    int status = -1;
    QStringList out;
    QStringList err;
};

// Runs qav-admin with a scripted terminal: the administrator's password, when given.
Outcome admin(const QStringList& args, std::optional<QString> adminPassword = std::nullopt)
{
    Outcome r;
    AdminTool::Io io;
    io.out = [&r](const QString& l) { r.out << l; };
    io.err = [&r](const QString& l) { r.err << l; };
    // Every ordinary password prompt gets an empty optional, as if the user typed nothing.
    io.askPassword = [](const QString&) { return std::optional<QString>(); };
    // init asks for the first administrator's password through this hook. When adminPassword is
    // left as nullopt, the hook returns nothing, and the first init in the test below must refuse.
    io.newAdministratorPassword = [adminPassword] { return adminPassword; };
    // The lambdas capture r by reference, and r is returned only after run has come back, so it
    // holds every line they appended.
    r.status = AdminTool::run(args, io);
    return r;
}

class AdminToolEmptyDb : public DbTest {
protected:
    // Passing false gives a scratch database with no QAV tables, as the Schema::isEmpty checks
    // below confirm. AdminToolDb uses DbTest's default instead.
    AdminToolEmptyDb() : DbTest(false) {}
    // Builds the command first, then --connection and the scratch connection string as a separate
    // argument.
    QStringList with(const QString& command) { return {command, QStringLiteral("--connection"), m_scratch->connection().toString()}; }
};

TEST_F(AdminToolEmptyDb, InitCreatesTheSchemaAndAnAdministratorWithTheTypedPassword)
{
    // Without a typed password, init fails with one error line and creates nothing, not even an
    // administrator with a default password.
    const Outcome refused = admin(with(QStringLiteral("init")));
    EXPECT_EQ(refused.status, AdminTool::Failed);
    EXPECT_EQ(refused.err, QStringList{QStringLiteral("Nenurodytas pirmojo administratoriaus slaptažodis: nieko nesukurta.")});
    EXPECT_TRUE(Schema::isEmpty(db())) << "nothing created without a password";

    const Outcome r = admin(with(QStringLiteral("init")), QStringLiteral("Šaltas Žiemą 7"));
    ASSERT_EQ(r.status, AdminTool::Ok) << r.err.join(u'\n').toStdString();
    // The success line names the database by describe(), not by the raw connection string, and
    // reports Schema::kVersion.
    EXPECT_EQ(r.out, QStringList{QStringLiteral("Sukurta QAV duomenų bazė %1 (struktūros versija %2). Administratorius: Administratorius.")
                                     .arg(m_scratch->connection().describe())
                                     .arg(Schema::kVersion)});
    // Makes the test's connection reread column information after init has written the schema.
    db().forgetColumns();
    EXPECT_EQ(SchemaUpgrade::version(db()), Schema::kVersion);
    auto rows = db().query(QStringLiteral("SELECT loginas, slaptazodis, lygis FROM darbuotojai"));
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->value(0, 0).toString(), QStringLiteral("Administratorius"));
    EXPECT_TRUE(Passwords::matches(rows->value(0, 1).toString(), QStringLiteral("Šaltas Žiemą 7")));
    // The stored hash must not also match Passwords::firstAdminPassword, so the only password that
    // works is the typed one.
    EXPECT_FALSE(Passwords::matches(rows->value(0, 1).toString(), Passwords::firstAdminPassword())) << "no built-in password";
    EXPECT_EQ(rows->value(0, 2).toInt(), 3);

    // A second init fails even with a password, because the tables now exist.
    const Outcome again = admin(with(QStringLiteral("init")), QStringLiteral("kitas"));
    EXPECT_EQ(again.status, AdminTool::Failed);
    EXPECT_EQ(again.err, QStringList{QStringLiteral("Duomenų bazėje %1 jau yra QAV lentelių: init skirtas tik tuščiai duomenų bazei.")
                                         .arg(m_scratch->connection().describe())});
}

TEST_F(AdminToolEmptyDb, UpgradeAndCheckRefuseAnEmptyDatabase)
{
    const QString text = QStringLiteral("Duomenų bazėje %1 nėra QAV lentelių: naujai duomenų bazei paleiskite qav-admin init.")
                             .arg(m_scratch->connection().describe());
    // Both commands give the same refusal, which points to init, and neither writes to standard
    // output.
    for (const char* command : {"upgrade", "check"}) {
        SCOPED_TRACE(command);
        const Outcome r = admin(with(QString::fromLatin1(command)));
        EXPECT_EQ(r.status, AdminTool::Failed);
        EXPECT_EQ(r.err, QStringList{text});
        EXPECT_TRUE(r.out.isEmpty());
    }
    // Neither refusal may have created any table.
    EXPECT_TRUE(Schema::isEmpty(db()));
}

class AdminToolDb : public DbTest {
protected:
    QStringList with(const QString& command) { return {command, QStringLiteral("--connection"), m_scratch->connection().toString()}; }
};

TEST_F(AdminToolDb, UpgradeReportsTheVersionsFromAnOlderDatabaseThenNothingToDo)
{
    // A database from before versions were kept.
    for (const ViewDef& v : Schema::instance().views())
        db().execScript(db().dialect().dropView(v.name));
    // Dropping the views, this column and schema_version makes the database look like one made
    // before versions were kept. Upgrade then reports 0 as the starting version and must add the
    // column back.
    db().execScript(QStringLiteral("ALTER TABLE udetale DROP COLUMN pliusportalas"));
    db().execScript(QStringLiteral("DROP TABLE schema_version"));
    // Clears cached column lists so that the columnExists check below sees the table as upgrade
    // left it.
    db().forgetColumns();

    const Outcome first = admin(with(QStringLiteral("upgrade")));
    ASSERT_EQ(first.status, AdminTool::Ok) << first.err.join(u'\n').toStdString();
    EXPECT_EQ(first.out, QStringList{QStringLiteral("Duomenų bazė atnaujinta: versija 0 → %1.").arg(Schema::kVersion)});
    db().forgetColumns();
    EXPECT_TRUE(db().columnExists(QStringLiteral("udetale"), QStringLiteral("pliusportalas")));

    // Run again on the now current database, upgrade returns Ok with a line saying nothing
    // changed, so running it twice does no harm.
    const Outcome second = admin(with(QStringLiteral("upgrade")));
    EXPECT_EQ(second.status, AdminTool::Ok);
    EXPECT_EQ(second.out, QStringList{QStringLiteral("Duomenų bazė jau naujausios versijos (%1): nieko nekeista.").arg(Schema::kVersion)});
}

TEST_F(AdminToolDb, NewerDatabaseIsRefusedByUpgradeAndCheck)
{
    // Marks the database one version newer than this build's Schema::kVersion.
    db().exec(QStringLiteral("UPDATE schema_version SET version = :v"), {{"v", Schema::kVersion + 1}});
    QString expected;
    // The expected text comes from SchemaUpgrade::refuseNewer itself, so both commands must pass
    // that exact message on.
    try {
        SchemaUpgrade::refuseNewer(db());
    } catch (const SchemaTooNewError& e) {
        expected = e.text();
    }
    // Catches the case where refuseNewer does not throw, which would leave the comparisons below
    // checking an empty string.
    ASSERT_FALSE(expected.isEmpty());
    for (const char* command : {"upgrade", "check"}) {
        SCOPED_TRACE(command);
        const Outcome r = admin(with(QString::fromLatin1(command)));
        EXPECT_EQ(r.status, AdminTool::Failed);
        EXPECT_EQ(r.err, QStringList{expected});
    }
}

TEST_F(AdminToolDb, CheckExitsZeroWhenCleanAndOneWithAFindingPerLine)
{
    // On a clean database, check writes nothing to output and one summary line to the error
    // stream, with status Ok.
    const Outcome clean = admin(with(QStringLiteral("check")));
    EXPECT_EQ(clean.status, AdminTool::Ok);
    EXPECT_TRUE(clean.out.isEmpty());
    EXPECT_EQ(clean.err, QStringList{QStringLiteral("Klaidų nerasta.")});

    // Plants two orphans: a date pointing to detail 4242 and a payment pointing to order 4343,
    // neither of which exists. Each finding is one output line naming the orphan's own id. The
    // count goes to the error stream, and the status is Findings rather than Failed.
    const qint64 a = db().insertReturningId(QStringLiteral("INSERT INTO udatos (did, data) VALUES (4242, :t)"), {{"t", QDate(2026, 1, 2)}});
    const qint64 b = db().insertReturningId(QStringLiteral("INSERT INTO imokos (uid, suma) VALUES (4343, 1)"));
    const Outcome found = admin(with(QStringLiteral("check")));
    EXPECT_EQ(found.status, AdminTool::Findings);
    EXPECT_EQ(found.out, (QStringList{QStringLiteral("Data %1 be detalės (detalė 4242 nerasta).").arg(a),
                                      QStringLiteral("Įmoka %1 be užsakymo (užsakymas 4343 nerastas).").arg(b)}));
    EXPECT_EQ(found.err, QStringList{QStringLiteral("Rasta neatitikimų: 2.")});
}

TEST(AdminTool, UsageMissingFilesAndVersion)
{
    QTemporaryDir dir;
    // The path lies inside a directory that is never made, so the file cannot exist.
    const QString missing = dir.filePath(QStringLiteral("nera/qav.db"));
    const QString connection = QStringLiteral("Driver=SQLite;Database=") + missing;
    struct Case {
        QStringList args;
        int status;
        QStringList err;
    };
    // The cases cover --connection with its value as a separate argument and joined with '=', an
    // unknown key in the connection string, an unknown option, an unknown command, a missing value
    // after --connection, and no arguments at all. With no arguments, the help text goes to the
    // error stream with status Failed.
    const Case cases[] = {
        {{QStringLiteral("check"), QStringLiteral("--connection"), connection}, AdminTool::Failed,
         {QStringLiteral("Duomenų bazės failas %1 nerastas.").arg(missing)}},
        {{QStringLiteral("upgrade"), QStringLiteral("--connection=") + connection}, AdminTool::Failed,
         {QStringLiteral("Duomenų bazės failas %1 nerastas.").arg(missing)}},
        {{QStringLiteral("check"), QStringLiteral("--connection"), QStringLiteral("Driver=SQLite;Failas=x")}, AdminTool::Failed,
         {QStringLiteral("Prisijungimo eilutė „Driver=SQLite;Failas=x“ netinkama: Nežinomas prisijungimo eilutės raktas: „Failas“. "
                         "Pataisykite ją prisijungimo lange.")}},
        {{QStringLiteral("check"), QStringLiteral("--password"), QStringLiteral("x")}, AdminTool::Failed,
         {QStringLiteral("Nežinoma parinktis: --password (žr. qav-admin --help).")}},
        {{QStringLiteral("erase")}, AdminTool::Failed, {QStringLiteral("Nežinoma komanda: erase (žr. qav-admin --help).")}},
        {{QStringLiteral("check"), QStringLiteral("--connection")}, AdminTool::Failed,
         {QStringLiteral("Po --connection trūksta prisijungimo eilutės.")}},
        {{}, AdminTool::Failed, {AdminTool::helpText()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Outcome r = admin(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(r.out.isEmpty());
    }
    // None of the failing commands may create the directory of the missing file.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nera")))) << "no command but init creates a file";

    // --help prints the same help text as a bare call, but on standard output and with status Ok.
    const Outcome help = admin({QStringLiteral("--help")});
    EXPECT_EQ(help.status, AdminTool::Ok);
    EXPECT_EQ(help.out, QStringList{AdminTool::helpText()});
    const Outcome version = admin({QStringLiteral("version")});
    EXPECT_EQ(version.status, AdminTool::Ok);
    EXPECT_EQ(version.out, QStringList{QStringLiteral("qav-admin (Dorvel QAV) 1.41 (build 2024.10.01); duomenų bazės struktūros versija %1")
                                           .arg(Schema::kVersion)});
}

} // namespace

} // namespace qav::test
