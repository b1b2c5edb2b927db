/*
 * Unit tests, needing no database, of connection-string parsing, named-parameter translation,
 * half-up rounding, mask formatting and number parsing. The table-driven tests print each failing
 * row's inputs so the row can be found.
 */
#include "data/ConnectionString.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/Format.h"
#include <gtest/gtest.h>

using namespace qav;

TEST(ConnectionString, ParsesBothBackendsAndRoundTrips)
{
    // A path with a space survives parse, and toString then parse returns the same path.
    const ConnectionString s = ConnectionString::parse(QStringLiteral("Driver=SQLite;Database=/tmp/a b/qav.db"));
    EXPECT_EQ(s.backend, Backend::SQLite);
    EXPECT_EQ(s.database, QStringLiteral("/tmp/a b/qav.db"));
    EXPECT_EQ(ConnectionString::parse(s.toString()).database, s.database);

    // Keys are matched without regard to case, spaces around items and a trailing semicolon are
    // accepted; toString writes fixed key spelling and order with no trailing semicolon.
    const ConnectionString p = ConnectionString::parse(QStringLiteral(" driver=PostgreSQL; Server=db.local ;Port=5544;Database=qav;User=agency;"));
    EXPECT_EQ(p.backend, Backend::PostgreSQL);
    EXPECT_EQ(p.server, QStringLiteral("db.local"));
    EXPECT_EQ(p.port, 5544);
    EXPECT_EQ(p.user, QStringLiteral("agency"));
    EXPECT_EQ(p.toString(), QStringLiteral("Driver=PostgreSQL;Server=db.local;Port=5544;Database=qav;User=agency"));
}

TEST(ConnectionString, RejectsBadTextWithAClearMessage)
{
    // Each case gives text that must appear in the ConfigError message; a text that parses is
    // itself a failure. Port 70000 is above the 16-bit range, and a Password key is refused.
    const struct {
        const char* text;
        const char* mentions;
    } cases[] = {
        {"", "tvarkyklė"},
        {"Database=x.db", "tvarkyklė"},
        {"Driver=Oracle;Database=x", "Oracle"},
        {"Driver=SQLite", "Database"},
        {"Driver=PostgreSQL;Database=qav", "Server"},
        {"Driver=PostgreSQL;Server=h;Port=70000;Database=qav", "70000"},
        {"Driver=PostgreSQL;Server=h;Database=qav;Password=secret", "Slaptažodis"},
        {"Driver=SQLite;Database=x.db;Colour=blue", "Colour"},
        {"Driver=SQLite;garbage", "garbage"},
    };
    for (const auto& c : cases) {
        try {
            ConnectionString::parse(QString::fromUtf8(c.text));
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ConfigError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.mentions))) << c.text << " -> " << e.text().toStdString();
        }
    }
}

TEST(Parameters, TranslatedOutsideQuotesCommentsAndCasts)
{
    QStringList names;
    const auto pg = Dialect::create(Backend::PostgreSQL);
    const auto lite = Dialect::create(Backend::SQLite);
    const QByteArray sql = translateParameters(
        QStringLiteral("select ':no', \"a:b\", x::text -- :c\n from t where a=:id and b=:Name and c=:id /* :d */"), *pg, names);
    EXPECT_EQ(sql, QByteArray("select ':no', \"a:b\", x::text -- :c\n from t where a=$1 and b=$2 and c=$1 /* :d */"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("id"), QStringLiteral("Name")}));
    names.clear();
    // SQLite gets ?N numbering, and :a2 is a name of its own, not :a followed by 2.
    EXPECT_EQ(translateParameters(QStringLiteral("update t set a=:a where id=:a2"), *lite, names), QByteArray("update t set a=?1 where id=?2"));
}

TEST(RoundHalfUp, HalfUpForPositiveTowardZeroForNegative)
{
    // With d=3, 2.0006 goes to 2.001 while -2.0004 goes to -1.999, so negatives step toward zero
    // instead of to the nearest value.
    const struct {
        long double x;
        int d;
        double expected;
    } cases[] = {
        {2.0004L, 3, 2.0},     {2.0006L, 3, 2.001},  {16.065L, 3, 16.065},   {92.5649L, 3, 92.565},
        {-2.0004L, 3, -1.999}, {-2.0016L, 3, -2.001}, {0.0L, 3, 0.0},       {0.06251L, 3, 0.063},
        {123.46L, 1, 123.5},   {0.3333333L, 3, 0.333}, {108.9L, 3, 108.9},  {1.2L, 0, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundHalfUp(c.x, c.d), c.expected) << double(c.x) << " d=" << c.d;
}

// Amounts that are exactly a half in decimals but stored just below it in binary: an
// accountant with a calculator rounds them up, and so do we.
TEST(RoundHalfUp, DecimalHalvesRoundUpWhateverTheirBinaryForm)
{
    // A half in decimals must round up even when its double lies just below it: 6.27 * 15 / 100 =
    // 0.9405 gives 0.941.
    const struct {
        long double x;
        int d;
        double expected;
    } cases[] = {
        {1.2345, 3, 1.235},                                  // a double just below the half
        {static_cast<long double>(6.27) * 15 / 100, 3, 0.941}, // a payment's discount, 0.9405
        {static_cast<long double>(18.55) * 5 / 100, 3, 0.928}, // 0.9275, above in binary already
        {static_cast<long double>(1.005), 2, 1.01},
        {static_cast<long double>(2.675), 2, 2.68},
        {static_cast<long double>(0.285), 2, 0.29},
        {static_cast<long double>(1234567.8905), 3, 1234567.891},
        {static_cast<long double>(0.0005), 3, 0.001},
        {static_cast<long double>(-1.0015), 3, -1.001}, // a negative half moves up, as before
        {static_cast<long double>(-0.0004), 3, 0.0},
        {static_cast<long double>(1.2344999), 3, 1.234}, // below the half stays below
        {static_cast<long double>(100.0), 2, 100.0},
        {static_cast<long double>(-2.0), 3, -1.999}, // the formula's step toward zero for negatives
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundHalfUp(c.x, c.d), c.expected) << double(c.x) << " d=" << c.d;
}

TEST(FormatMask, LithuanianSeparatorsAndMasks)
{
    const QLocale lt(QLocale::Lithuanian, QLocale::Lithuania);
    // The group separator is taken from the locale so the expected text matches whatever character
    // QLocale uses; -0.001 to two places prints without a minus sign, a three-part mask gives zero
    // its own empty text, and quoted text is appended as is.
    const QString g = lt.groupSeparator();
    const struct {
        double v;
        const char* mask;
        QString expected;
    } cases[] = {
        {1234.5, "#,##0.00", QStringLiteral("1") + g + QStringLiteral("234,50")},
        {1234567.891, "#,##0.000", QStringLiteral("1") + g + QStringLiteral("234") + g + QStringLiteral("567,891")},
        {0.5, "#,##0.0000", QStringLiteral("0,5000")},
        {12.25, "##0.0", QStringLiteral("12,3")},
        {1.005, "#,##0.00", QStringLiteral("1,01")},
        {-1234.5, "#,##0.00", QStringLiteral("-1") + g + QStringLiteral("234,50")},
        {-0.001, "#,##0.00", QStringLiteral("0,00")},
        {7, "0", QStringLiteral("7")},
        {0, "#,##0.00;-#,##0.00;''", QString()},
        {5, "#,##0.00' EUR'", QStringLiteral("5,00 EUR")},
        {3.1, "0.##", QStringLiteral("3,1")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatMask(c.v, QString::fromLatin1(c.mask), lt), c.expected) << c.v << " " << c.mask;
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // The same mask in an English locale uses comma grouping and a decimal point.
    EXPECT_EQ(formatMask(1234.5, QStringLiteral("#,##0.00"), en), QStringLiteral("1,234.50"));
}

TEST(FormatMask, ParsesNumbersTypedEitherWay)
{
    const QLocale lt(QLocale::Lithuanian, QLocale::Lithuania);
    double v = 0;
    // Both a comma and a point are taken as the decimal mark, and the group separator as typed is
    // accepted.
    EXPECT_TRUE(parseNumber(QStringLiteral("1 234,5"), v, lt));
    EXPECT_DOUBLE_EQ(v, 1234.5);
    EXPECT_TRUE(parseNumber(QStringLiteral("12.75"), v, lt));
    EXPECT_DOUBLE_EQ(v, 12.75);
    EXPECT_FALSE(parseNumber(QStringLiteral("abc"), v, lt));
    // The short date is year-month-day with leading zeros.
    EXPECT_EQ(formatShortDate(QDate(2024, 10, 1), lt), QStringLiteral("2024-10-01"));
}
