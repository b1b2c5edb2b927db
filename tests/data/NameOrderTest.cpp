#include "common/TestDb.h"
#include "data/Dataset.h"
#include "data/TDM.h"

#include <iostream>

namespace qav::test {

namespace {

// Lithuanian alphabetical order: Č, Š and Ž are letters of their own; Ą, Ę, Ė, Į, Y, Ų
// and Ū sort with their base letter and come after it only where the rest is equal;
// lower case before upper case. "E" + combining dot is "Ė" spelt apart: the collator
// finds the two equal and the bytes decide.
const QStringList kInLithuanianOrder = {
    QStringLiteral("AB „Šiaurės žvaigždė“"),
    QStringLiteral("AB „Vilniaus šilumos tinklai“"),
    QStringLiteral("Azuolas"),
    QStringLiteral("ąžuolas"),
    QStringLiteral("Ąžuolas"),
    QStringLiteral("Bitė"),
    QStringLiteral("Cukrus"),
    QStringLiteral("Čepas"),
    QStringLiteral("Eglė"),
    QString::fromUtf8("E\xcc\x87glė"),
    QStringLiteral("Ėglė"),
    QStringLiteral("Ęsė"),
    QStringLiteral("Gėlių"),
    QStringLiteral("Gintarų"),
    QStringLiteral("Yla"),
    QStringLiteral("Įlanka"),
    QStringLiteral("Jonas"),
    QStringLiteral("sala"),
    QStringLiteral("Sala"),
    QStringLiteral("Šiaurė"),
    QStringLiteral("ŠIAURĖ"),
    QStringLiteral("Tauras"),
    QStringLiteral("UAB „Ąžuolynas“"),
    QStringLiteral("UAB „Žalgirio baldai“"),
    QStringLiteral("Zuikis"),
    QStringLiteral("žemė"),
    QStringLiteral("Žemė"),
};

class NameOrderDb : public DbTest {
protected:
    // Stored last name first, so that an order leaving ties as stored shows.
    void storeClients(Database& d)
    {
        for (auto it = kInLithuanianOrder.crbegin(); it != kInLithuanianOrder.crend(); ++it)
            d.exec(QStringLiteral("INSERT INTO klientai (pavadinimas) VALUES (:p)"), {{QStringLiteral("p"), *it}});
    }
    // One readable line for a failure's message.
    static std::string column(RowStore& rows)
    {
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, 0).toString();
        return listed(out);
    }
    static std::string listed(const QStringList& names) { return names.join(QStringLiteral(" | ")).toStdString(); }
    // False, after saying so, on a PostgreSQL server built without ICU.
    bool hasLithuanianCollation()
    {
        if (db().dialect().orderText(QStringLiteral("x")) != QLatin1String("x"))
            return true;
        std::cout << "[ NOTE     ] the PostgreSQL server has no \"lt-x-icu\" collation: names sort in the database's own "
                     "order; checking that fallback instead\n";
        return false;
    }
};

TEST_F(NameOrderDb, NamesSortInLithuanianOrderThroughTheCollation)
{
    storeClients(db());
    const QString byName = db().dialect().orderText(QStringLiteral("pavadinimas"));
    auto rows = db().query(QStringLiteral("SELECT pavadinimas FROM klientai ORDER BY ") + byName);
    if (!hasLithuanianCollation()) {
        EXPECT_EQ(byName, QStringLiteral("pavadinimas"));
        EXPECT_EQ(column(*rows), column(*db().query(QStringLiteral("SELECT pavadinimas FROM klientai ORDER BY pavadinimas"))));
        return;
    }
    EXPECT_EQ(column(*rows), listed(kInLithuanianOrder));
    // descending is the exact reverse: the order is total
    QStringList reversed(kInLithuanianOrder.crbegin(), kInLithuanianOrder.crend());
    EXPECT_EQ(column(*db().query(QStringLiteral("SELECT pavadinimas FROM klientai ORDER BY ") + byName + QStringLiteral(" DESC"))),
              listed(reversed));
}

// The clients list and the partner choice of the data module, on a connection of their own.
TEST_F(NameOrderDb, ClientListsOfTheDataModuleComeInLithuanianOrder)
{
    storeClients(db());
    db().exec(QStringLiteral("UPDATE klientai SET tarpininkas = 1, aktyvus = 1 WHERE pavadinimas IN (:a, :b, :c)"),
              {{QStringLiteral("a"), QStringLiteral("Žemė")}, {QStringLiteral("b"), QStringLiteral("Šiaurė")},
               {QStringLiteral("c"), QStringLiteral("Zuikis")}});
    TDM dm;
    dm.setDatabase(m_scratch->openAnother());
    const bool lithuanian = hasLithuanianCollation();
    const auto shown = [](Dataset& ds) {
        ds.open();
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, ds.columnIndex(QStringLiteral("pavadinimas"))).toString();
        ds.close();
        return listed(out);
    };
    if (!lithuanian) {
        EXPECT_EQ(shown(dm.KlientaiTB),
                  column(*db().query(QStringLiteral("SELECT pavadinimas FROM klientai ORDER BY pavadinimas"))));
        return;
    }
    EXPECT_EQ(shown(dm.KlientaiTB), listed(kInLithuanianOrder));
    EXPECT_EQ(shown(dm.TarpViewTB), "Šiaurė | Zuikis | Žemė");
}

} // namespace

} // namespace qav::test
