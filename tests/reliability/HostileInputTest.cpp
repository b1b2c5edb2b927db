// Injection and traversal texts typed wherever a text reaches the database: nothing
// changes that the action should not change, nothing crashes, and a stored text comes
// back byte for byte.
#include "app/Login.h"
#include "app/Parameters.h"
#include "common/HostileInput.h"
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/Dataset.h"
#include "data/TDM.h"
#include "data/Error.h"
#include "ui/windows/TFilterGridFilter.h"

namespace qav::test {

namespace {

// Hashes made with the minimum Argon2id limits ("slaptas"), so that hundreds of refused
// logins stay instant.
const char* const kSlaptas = "$argon2id$v=19$m=8,t=1,p=1$+nFZbTLXzRm1ltMcaSLocg$Oa6j4DikTQyKpy/OTZ2UQpvInF5A4Tts1gc6Q4+BDM4";

// Fixture that seeds one active employee 'jonas' at lygis 3 whose password hash is kSlaptas, gives
// db_info's master password the same hash, and adds one klientai row; the klientai count check at
// the end of ParameterTextsAreStoredByteForByte relies on that single row.
class HostileInputDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().exec(QStringLiteral("INSERT INTO darbuotojai (loginas, slaptazodis, vardas, pavarde, lygis, aktyvus) "
                                 "VALUES ('jonas', :h, 'Jonas', 'Jonaitis', 3, 1)"),
                  {{"h", QString::fromLatin1(kSlaptas)}});
        // db_info gets the same low-cost hash, so any check made against the master password stays
        // fast too.
        db().exec(QStringLiteral("UPDATE db_info SET master_passwd=:h"), {{"h", QString::fromLatin1(kSlaptas)}});
        db().exec(QStringLiteral("INSERT INTO klientai (pavadinimas, kodas) VALUES ('UAB Rūta', '123')"));
    }
};

// Each hostile text is tried as the name, as the password and as both; the database image must
// match the snapshot afterwards, and a final login with the known password shows the account still
// works after hundreds of refusals.
TEST_F(HostileInputDb, LoginNameAndPasswordChangeNothingAndLetNoOneIn)
{
    const QString before = databaseImage(db());
    ScriptedDialogs dialogs;
    forEachHostileText([&](const QString& t) {
        // The braced list of three pairs is a std::initializer_list of QString pairs, and the
        // structured binding takes name and password from each pair.
        for (const auto& [name, password] : {std::pair{t, QStringLiteral("slaptas")}, std::pair{QStringLiteral("jonas"), t},
                                              std::pair{t, t}}) {
            // Refused, FocusName and FocusPassword are all accepted; any other outcome, LoggedIn
            // above all, fails, and the int cast prints the value.
            const Login::Outcome o = Login::check(db(), dialogs, name, password).outcome;
            EXPECT_TRUE(o == Login::Outcome::Refused || o == Login::Outcome::FocusName || o == Login::Outcome::FocusPassword)
                << int(o);
        }
    });
    EXPECT_EQ(databaseImage(db()), before);
    EXPECT_EQ(Login::check(db(), dialogs, QStringLiteral("jonas"), QStringLiteral("slaptas")).outcome, Login::Outcome::LoggedIn);
}

// No database here: each hostile text fills four fields of a PostgreSQL connection string, and
// toString followed by parse must give every field back as it was.
TEST(HostileInput, ConnectionFieldsAreKeptWholeOrRefused)
{
    forEachHostileText([&](const QString& t) {
        ConnectionString cs;
        cs.backend = Backend::PostgreSQL;
        // Blank texts become "db" and others are trimmed, so every field is non-empty and has no
        // outer blanks; for example "  x " is stored as "x".
        cs.server = t.trimmed().isEmpty() ? QStringLiteral("db") : t.trimmed();
        cs.database = cs.server;
        cs.user = cs.server;
        cs.sslRootCert = cs.server;
        try {
            const ConnectionString back = ConnectionString::parse(cs.toString());
            // one field's text never becomes another key
            EXPECT_EQ(back.server, cs.server);
            EXPECT_EQ(back.database, cs.database);
            EXPECT_EQ(back.user, cs.user);
            EXPECT_EQ(back.sslRootCert, cs.sslRootCert);
            // Port and SSL mode were never set, so parse must yield 5432 and an empty mode; a
            // field's text read as a key of its own would change them.
            EXPECT_EQ(back.port, 5432);
            EXPECT_EQ(back.sslMode, QString());
        } catch (const ConfigError&) {
            // A ConfigError is tolerated only when the text contains ';'.
            EXPECT_TRUE(t.contains(u';')) << "refused only for what cannot be written";
        }
    });
}

// Every hostile text is stored as a klientai name, located and read back, then typed into the grid
// filter both bare and with '=' in front; the database must stay unchanged throughout.
TEST_F(HostileInputDb, FilterGridFindsTheStoredTextAndChangesNothing)
{
    forEachHostileText([&](const QString& t) {
        db().exec(QStringLiteral("INSERT INTO klientai (pavadinimas, kodas) VALUES (:p, 'x')"), {{"p", t}});
    });
    // The snapshot is taken after the inserts, so only locating, reading and filtering are held to
    // writing nothing.
    const QString before = databaseImage(db());
    Dataset ds(&db(), QStringLiteral("klientai"));
    ds.setSql(QStringLiteral("SELECT id, pavadinimas FROM klientai ORDER BY id"));
    ds.open();
    forEachHostileText([&](const QString& t) {
        // the stored text comes back byte for byte
        ASSERT_TRUE(ds.locate(QStringLiteral("pavadinimas"), t));
        EXPECT_EQ(ds.asString(QStringLiteral("pavadinimas")).toUtf8(), t.toUtf8());
        for (const QString& typed : {t, QStringLiteral("=") + t}) {
            const QString condition = filterCondition(typed, FieldType::Text);
            // An empty condition means filterCondition set no filter for this spelling, so there
            // is nothing to check.
            if (condition.isEmpty())
                continue;
            try {
                ds.setFilter(QStringLiteral("pavadinimas") + condition);
                ds.setFiltered(true);
            } catch (const ConfigError& e) {
                ADD_FAILURE() << "typed text refused: " << e.text().toStdString();
                continue;
            }
            // the row holding the text is among what the filter shows
            bool found = false;
            // The scan stops at the first matching row or at eof and starts from first() on every
            // spelling.
            for (ds.first(); !ds.eof() && !found; ds.next())
                found = ds.asString(QStringLiteral("pavadinimas")) == t;
            // (a text with outer blanks, an operator of its own or whole quotes is read as
            // the grid reads it, not as a plain value)
            const bool plain = t.trimmed() == t && !t.startsWith(u'<') && !t.startsWith(u'>') && !t.startsWith(u'=')
                && !(t.size() > 1 && t.startsWith(u'\'') && t.endsWith(u'\''));
            EXPECT_TRUE(found || !plain) << condition.toStdString();
            // The filter is switched off so the next locate searches all rows.
            ds.setFiltered(false);
        }
    });
    EXPECT_EQ(databaseImage(db()), before);
}

// Each hostile text goes through the parameters window's onShow/save path and is read back with
// plain SQL, byte for byte.
TEST_F(HostileInputDb, ParameterTextsAreStoredByteForByte)
{
    Dataset info(&db(), QStringLiteral("InfoTB"));
    info.setSql(TDM::infoSql());
    Parameters::onShow(info);
    // Counted before any save: every save must update the existing rows, never add one.
    const int infoRows = db().scalar(QStringLiteral("SELECT count(*) FROM db_info")).toInt();
    forEachHostileText([&](const QString& t) {
        info.edit();
        info.setValue(QStringLiteral("pavadinimas"), t.left(200));
        info.setValue(QStringLiteral("adresas"), t.left(200));
        info.setValue(QStringLiteral("saskpastaba"), t);
        Parameters::save(info);
        // The check goes straight to the table rather than through the dataset, so it sees what
        // save wrote; only the first row's values are compared.
        auto row = db().query(QStringLiteral("SELECT pavadinimas, adresas, saskpastaba FROM db_info"));
        ASSERT_EQ(row->rowCount(), infoRows);
        EXPECT_EQ(row->value(0, 0).toString().toUtf8(), t.left(200).toUtf8());
        EXPECT_EQ(row->value(0, 1).toString().toUtf8(), t.left(200).toUtf8());
        EXPECT_EQ(row->value(0, 2).toString().toUtf8(), t.toUtf8());
    });
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM klientai")).toInt(), 1) << "no other table touched";
}

} // namespace

} // namespace qav::test
