/*
 * Checks the LikePattern matcher, the isRepeatableRead test for SQL statements, and that the
 * database's LIKE agrees with a Dataset filter. LikePattern::compile takes a pattern and a syntax:
 * in Filter syntax *, ?, % and _ all act as wildcards, while in Sql syntax * and ? are ordinary
 * characters and an optional escape character makes the wildcard after it literal. The matcher
 * tests include long many-wildcard patterns against a text that fails only at its end. The last
 * test runs the same searches through SQL and through a filtered Dataset on the live database.
 */
#include "common/TestDb.h"
#include "data/Dataset.h"
#include "data/LikePattern.h"

namespace qav::test {

namespace {

using Syntax = LikePattern::Syntax;

TEST(LikePattern, MatchesAsLikeDoes)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // An empty pattern matches only empty text while a lone * matches it too; the *ab*abc* pair
    // shows that the matcher must go on past the first ab it finds.
    const Case cases[] = {
        {"*jon*", "Jonas jonaitis", true},   {"*jon*", "Petras", false},    {"jon*", "jonas", true},
        {"jon*", "ajonas", false},           {"*as", "jonas", true},        {"*as", "jonasx", false},
        {"j?nas", "jonas", true},            {"j_nas", "jonas", true},      {"j?nas", "jnas", false},
        {"%a%b", "xaxxb", true},             {"*a*b", "ab", true},          {"*a*b", "ba", false},
        {"", "", true},                      {"", "a", false},              {"*", "", true},
        {"**", "bet kas", true},             {"a*b*c", "abbbc", true},      {"a*b*c", "acb", false},
        {"*ab*abc*", "ababab abc", true},    {"*ab*abc*", "abababab", false}, {"ž*ų", "žąsų", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LikePattern::compile(QString::fromUtf8(c.pattern), Syntax::Filter).matches(QString::fromUtf8(c.text)), c.match)
            << c.pattern << " / " << c.text;

    // In SQL, * and ? are ordinary characters and an escape makes a wildcard one too.
    EXPECT_TRUE(LikePattern::compile(u"a*?%", Syntax::Sql).matches(u"a*?zzz"));
    EXPECT_FALSE(LikePattern::compile(u"a*?%", Syntax::Sql).matches(u"abczzz"));
    // With '!' as the escape the % after it is a literal percent, so 1000 does not match.
    EXPECT_TRUE(LikePattern::compile(u"100!%", Syntax::Sql, u'!', true).matches(u"100%"));
    EXPECT_FALSE(LikePattern::compile(u"100!%", Syntax::Sql, u'!', true).matches(u"1000"));
}

// What backtracked for seconds: many wildcards against a long text that fails at the
// end. The linear matcher answers at once; a regression shows as a test that hangs.
TEST(LikePattern, AdversarialPatternsGiveTheRightAnswer)
{
    // Ninety-nine a's followed by c, so every pattern ending in b fails only at the last
    // character.
    const QString text = QString(99, u'a') + u'c';
    EXPECT_FALSE(LikePattern::compile(u"*a*a*a*a*a*a*a*a*a*a*a*a*b", Syntax::Filter).matches(text));
    EXPECT_TRUE(LikePattern::compile(u"*a*a*a*a*a*a*a*a*a*a*a*a*c", Syntax::Filter).matches(text));
    EXPECT_FALSE(LikePattern::compile(u"%a%a%a%a%a%a%a%a%a%a%a%a%b", Syntax::Sql).matches(text));
}

TEST(RepeatableRead, OnlyAPlainReadIsSentAgainAfterALostConnection)
{
    // True only for a plain read: row locks, sequence and function calls, SELECT INTO, writes with
    // RETURNING even inside WITH, and a word that merely begins with select are all false.
    const std::pair<const char*, bool> cases[] = {
        {"SELECT id, pavadinimas FROM klientai WHERE id=:id", true},
        {"  select count(*), sum(suma) from imokos where uid in (select id from uzsakymas)", true},
        {"SELECT CAST(saskaita AS TEXT) FROM uzsakymas WHERE numeris LIKE :p", true},
        {"SELECT 'nextval(' FROM db_info", true}, // a call inside a quoted text is text
        {"SELECT * FROM db_info FOR UPDATE", false},
        {"select sask_nr from db_info for no key update", false},
        {"SELECT * FROM imokos FOR SHARE", false},
        {"SELECT nextval('uzsakymas_id_seq')", false},
        {"SELECT pg_terminate_backend(:pid)", false},
        {"SELECT * INTO kopija FROM klientai", false},
        {"UPDATE db_info SET sask_nr=sask_nr+1 RETURNING sask_nr", false},
        {"WITH x AS (UPDATE db_info SET i1=1 RETURNING i1) SELECT * FROM x", false},
        {"selectas", false},
    };
    for (const auto& [sql, repeatable] : cases)
        EXPECT_EQ(isRepeatableRead(QString::fromUtf8(sql)), repeatable) << sql;
}

class LikeDb : public DbTest {};

// The database's own LIKE (SQLite's replaced one, PostgreSQL's ILIKE) and the grid's
// filter answer alike, Lithuanian letters folded, adversarial patterns included.
TEST_F(LikeDb, DatabaseAndFilterAgreeOnCaseAndWildcards)
{
    const QString longText = QString(99, u'a') + u'c';
    // A folded Lithuanian capital, a quote, the long text and a literal percent sign.
    const QStringList names = {QStringLiteral("ŽUVIS Ūkis"), QStringLiteral("O'Brien"), longText, QStringLiteral("100% tikra")};
    for (const QString& n : names)
        db().exec(QStringLiteral("INSERT INTO klientai (pavadinimas) VALUES (:p)"), {{"p", n}});

    struct Case {
        const char* sqlPattern;
        const char* filterPattern;
        QStringList expected;
    };
    // In the last case four underscores match the four characters of 100% and the space that
    // follows, so only that name is found.
    const QList<Case> cases = {
        {"%žuvis ū%", "*žuvis ū*", {QStringLiteral("ŽUVIS Ūkis")}},
        {"%o'b%", "*o'b*", {QStringLiteral("O'Brien")}},
        {"%a%a%a%a%a%a%a%a%a%a%a%a%b", "*a*a*a*a*a*a*a*a*a*a*a*a*b", {}},
        {"%a%a%a%a%a%a%a%a%a%a%a%a%c", "*a*a*a*a*a*a*a*a*a*a*a*a*c", {longText}},
        {"____ %", "???? *", {QStringLiteral("100% tikra")}},
    };
    Dataset ds(&db(), QStringLiteral("klientai"));
    ds.setSql(QStringLiteral("SELECT id, pavadinimas FROM klientai ORDER BY id"));
    ds.open();
    for (const Case& c : cases) {
        auto rows = db().query(QStringLiteral("SELECT pavadinimas FROM klientai WHERE pavadinimas %1 :p ORDER BY id").arg(db().like()),
                               {{"p", QString::fromUtf8(c.sqlPattern)}});
        QStringList found;
        for (int r = 0; r < rows->rowCount(); ++r)
            found << rows->value(r, 0).toString();
        EXPECT_EQ(found, c.expected) << c.sqlPattern;

        // The filter pattern goes inside a quoted literal, so its quotes are doubled.
        ds.setFilter(QStringLiteral("pavadinimas LIKE '%1'").arg(QString::fromUtf8(c.filterPattern).replace(u'\'', QStringLiteral("''"))));
        ds.setFiltered(true);
        QStringList filtered;
        for (ds.first(); !ds.eof(); ds.next())
            filtered << ds.asString(QStringLiteral("pavadinimas"));
        EXPECT_EQ(filtered, c.expected) << c.filterPattern;
        // Filtering is switched off after each case, so the next filter is set on an unfiltered
        // dataset.
        ds.setFiltered(false);
    }
}

} // namespace

} // namespace qav::test
