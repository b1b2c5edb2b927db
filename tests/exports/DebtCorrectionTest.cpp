/*
 * Tests the debt correction passes against a database with four clients, their orders and dated
 * payments. reconcileClients and reconcileAgencies mark payments oldest first until the client's
 * balance is reached. Each marked row gets a marker, the covered amount with VAT, the payment's
 * own date and a note. writeBalances copies Suvestine rows into client cards. The paid and
 * snapshot helpers read the marking columns back, so a test can check single rows or compare the
 * whole table before and after a run that should change nothing.
 */
#include "ExportFixture.h"
#include "app/MenuAccess.h"
#include "exports/DebtCorrection.h"
#include "invoices/TestTriggers.h"

using namespace qav;
using namespace qav::test;
using namespace qav::test::exportfx;

namespace {

// VAT 25 %: amounts before VAT of 80, 24 and 32 are 100, 30 and 40 with VAT.
class DebtCorrectionDb : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        if (IsSkipped())
            return;
        // Overrides the fixture's 21 %, so every amount below is multiplied by 1.25.
        db().exec(QStringLiteral("update db_info set i2=25"));
        // The clients cover a zero balance, a positive balance, a balance never given and an
        // agency (tarpininkas 1) with its own balance of 10.
        zero = insert("klientai", {{"pavadinimas", "Nulis"}, {"kodas", "300"}, {"skola", 0}, {"tarpininkas", 0}});
        fifty = insert("klientai", {{"pavadinimas", "Penkiasdešimt"}, {"kodas", "301"}, {"skola", 50}, {"tarpininkas", 0}});
        empty = insert("klientai", {{"pavadinimas", "Be likučio"}, {"kodas", "302"}, {"tarpininkas", 0}});
        agency = insert("klientai", {{"pavadinimas", "Agentūra"}, {"kodas", "400"}, {"skola", 10}, {"tarpininkas", 1}});

        const qint64 o0 = order(zero, 0, 0);
        // The stored amount is (suma - suman) with VAT: 80 becomes 100, z2's 20 - 4 = 16 becomes
        // 20 and z3's 10 becomes 12.5.
        z1 = pay(o0, 2008, 10, 1, 80, 0, QVariant());
        z2 = pay(o0, 2008, 11, 1, 20, 4, QStringLiteral("Skelbimas"));
        // z3 on 30 November is marked but late on 1 December is not, so the cut-off falls between
        // them.
        z3 = pay(o0, 2008, 11, 30, 10, 0, QStringLiteral("Paskutinė"));
        late = pay(o0, 2008, 12, 1, 10, 0, QStringLiteral("Po ribos"));
        const qint64 o1 = order(fifty, 0, 0);
        f1 = pay(o1, 2008, 9, 1, 80, 0, QVariant());
        f2 = pay(o1, 2008, 9, 2, 24, 0, QVariant());
        f3 = pay(o1, 2008, 9, 3, 32, 0, QVariant());
        e1 = pay(order(empty, 0, 0), 2008, 9, 1, 10, 0, QVariant());
        // the agency's own amount: suma - suman - an
        const qint64 oa = order(fifty, agency, 1);
        a1 = pay(oa, 2008, 8, 1, 100, 20, QVariant(), 8); // 72 -> 90 with VAT
        a2 = pay(oa, 2008, 8, 2, 40, 0, QVariant(), 8);   // 32 -> 40
    }

    // Inserts an order dated 2008-01-01; statusas defaults to 0, and DeletedOrdersAreLeftAlone
    // sets it to 9.
    qint64 order(qint64 client, qint64 partner, int toPartner, int statusas = 0)
    {
        return insert("uzsakymas", {{"klientasid", client}, {"partnerisid", partner}, {"sask_tarp_klientui", toPartner},
                                    {"statusas", statusas}, {"data", day(2008, 1, 1)}});
    }
    // Every payment starts unmarked, with sumoketa and sumoketa_suma 0.
    qint64 pay(qint64 o, int y, int m, int d, double suma, double suman, const QVariant& turinys, double an = 0)
    {
        return insert("imokos", {{"uid", o}, {"data", day(y, m, d)}, {"suma", suma}, {"suman", suman}, {"an", an},
                                 {"turinys", turinys}, {"sumoketa", 0}, {"sumoketa_suma", 0}});
    }
    // One payment's marking as read back; the defaulted == lets EXPECT_EQ compare all four fields
    // at once.
    struct Paid {
        int sumoketa;
        double suma;
        QString turinys;
        bool dated; // sumok_data = data
        bool operator==(const Paid&) const = default;
    };
    // A null turinys is returned as "<null>", so an untouched null stays distinct from a content
    // that holds only the note.
    Paid paid(qint64 id)
    {
        const auto r = db().query(QStringLiteral("select sumoketa, sumoketa_suma, turinys, "
                                                 "case when sumok_data = data then 1 else 0 end as d from imokos where id=:id"),
                                  {{QStringLiteral("id"), id}});
        return {r->value(0, 0).toInt(), r->value(0, 1).toDouble(), r->isNull(0, 2) ? QStringLiteral("<null>") : r->value(0, 2).toString(),
                r->value(0, 3).toInt() == 1};
    }
    // Joins id and the four marking columns of every payment, in id order, into one string, so two
    // calls match only if no marking changed.
    QString snapshot()
    {
        const auto r = db().query(QStringLiteral("select id, sumoketa, sumoketa_suma, sumok_data, turinys from imokos order by id"));
        QStringList s;
        for (int i = 0; i < r->rowCount(); ++i)
            for (int c = 0; c < r->columnCount(); ++c)
                s << r->value(i, c).toString();
        return s.join(u'|');
    }

    // Ids filled in by SetUp.
    qint64 zero = 0, fifty = 0, empty = 0, agency = 0;
    qint64 z1 = 0, z2 = 0, z3 = 0, late = 0, f1 = 0, f2 = 0, f3 = 0, e1 = 0, a1 = 0, a2 = 0;
};

} // namespace

TEST_F(DebtCorrectionDb, ClientsAreReconciledOldestFirstUpToTheCutOff)
{
    // Counts calls of the callback handed to DebtCorrection; this run makes three.
    int repaints = 0;
    DebtCorrection dc(db(), dialogs, [&] { ++repaints; });
    ASSERT_TRUE(dc.reconcileClients());

    const QString note = QStringLiteral(" (Padengimas 2008.12.10)");
    // balance 0: every payment up to the cut-off is paid (1), with the note, even on an empty content
    EXPECT_EQ(paid(z1), (Paid{1, 100, note, true}));
    EXPECT_EQ(paid(z2), (Paid{1, 20, QStringLiteral("Skelbimas") + note, true}));
    EXPECT_EQ(paid(z3), (Paid{1, 12.5, QStringLiteral("Paskutinė") + note, true}));
    EXPECT_EQ(paid(late), (Paid{0, 0, QStringLiteral("Po ribos"), false}));
    // balance 50 of T = 170: S = 120 pays the first (100); 30 and 40 stay unpaid
    EXPECT_EQ(paid(f1), (Paid{2, 100, note, true}));
    EXPECT_EQ(paid(f2), (Paid{0, 0, QStringLiteral("<null>"), false}));
    EXPECT_EQ(paid(f3), (Paid{0, 0, QStringLiteral("<null>"), false}));
    // an empty balance is skipped, not taken as 0
    EXPECT_EQ(paid(e1), (Paid{0, 0, QStringLiteral("<null>"), false}));
    // the agency's payments are not the client pass's
    EXPECT_EQ(paid(a1).sumoketa, 0);

    // The log holds the lines "3", "2", "1", then names the client whose balance is missing.
    EXPECT_EQ(dc.log(), (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                                     QStringLiteral("Nenurodyta kliento skola: Be likučio")}));
    EXPECT_EQ(repaints, 3);

    // a second run finds nothing left to mark
    const QString before = snapshot();
    // Constructed without the callback, which can therefore be left out.
    DebtCorrection again(db(), dialogs);
    again.reconcileClients();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(DebtCorrectionDb, AgenciesUseTheirOwnAmountButPayTheClientAmount)
{
    // reconcileAgencies decides with the agency's own amount but stores the client amount: a1's
    // 100 - 20 - 8 = 72 counts as 90, yet (100 - 20) * 1.25 = 100 is written.
    DebtCorrection dc(db(), dialogs);
    ASSERT_TRUE(dc.reconcileAgencies());
    // T = 90 + 40 = 130, balance 10: S = 120 pays the first (90); the second (40) exceeds what is left (30)
    EXPECT_EQ(paid(a1), (Paid{2, 100, QStringLiteral(" (Padengimas 2008.12.10)"), true}));
    EXPECT_EQ(paid(a2).sumoketa, 0);
    EXPECT_EQ(paid(f1).sumoketa, 0);
    EXPECT_EQ(dc.log(), QStringList{QStringLiteral("1")});
}

TEST_F(DebtCorrectionDb, AFailedUpdateIsLoggedAndTheWalkGoesOn)
{
    // Makes the database reject the UPDATE of f1 only, so that one payment's marking fails.
    invfx::FailingTrigger fail(db(), QStringLiteral("imokos"), QStringLiteral("UPDATE"), QStringLiteral("NEW.id = %1").arg(f1));
    DebtCorrection dc(db(), dialogs);
    ASSERT_TRUE(dc.reconcileClients());
    // the first payment failed: S stays 120, so the next two (30, 40) fit
    EXPECT_EQ(paid(f1).sumoketa, 0);
    EXPECT_EQ(paid(f2).sumoketa, 2);
    EXPECT_EQ(paid(f3).sumoketa, 2);
    // z1 belongs to another client and is still marked, so one client's failure does not stop the
    // pass.
    EXPECT_EQ(paid(z1).sumoketa, 1);
    EXPECT_TRUE(dc.log().contains(QStringLiteral("Problemiska su klientu: Penkiasdešimt")));
}

TEST_F(DebtCorrectionDb, DeletedOrdersAreLeftAlone)
{
    // Status 9 on every order of zero; afterwards none of its payments is marked.
    db().exec(QStringLiteral("update uzsakymas set statusas=9 where klientasid=:c"), {{QStringLiteral("c"), zero}});
    DebtCorrection(db(), dialogs).reconcileClients();
    EXPECT_EQ(paid(z1).sumoketa, 0);
}

TEST_F(DebtCorrectionDb, BalancesAreWrittenIntoTheCards)
{
    // A second card with the same code 300 but another name; its balance of 7 must survive.
    const qint64 twin = insert("klientai", {{"pavadinimas", "Dvynys"}, {"kodas", "300"}, {"skola", 7}});
    // Kodas is given as the number 300.0 and still matches the card whose code was inserted as the
    // text "300".
    insert("Suvestine", {{"Kodas", 300.0}, {"Pavadinimas", "Nulis"}, {"Likutis", 12.5}});
    insert("Suvestine", {{"Kodas", 999.0}, {"Pavadinimas", "  Nėra  "}, {"Likutis", 1.0}});
    DebtCorrection dc(db(), dialogs);
    ASSERT_TRUE(dc.writeBalances());
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select skola from klientai where id=:id"), {{QStringLiteral("id"), zero}}).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select skola from klientai where id=:id"), {{QStringLiteral("id"), twin}}).toDouble(), 7);
    // The unmatched row is logged with its code shown without decimals and its name trimmed.
    EXPECT_EQ(dc.log(), QStringList{QStringLiteral("Nerandu kliento. Kodas: 999, pavadinimas: Nėra")});
}

TEST_F(DebtCorrectionDb, BelowAdministratorIsRefused)
{
    // CurrentUser() is shared state; the fixture's SetUp sets it back to level 3 before each test.
    CurrentUser().accessLevel = 2;
    const QString before = snapshot();
    DebtCorrection dc(db(), dialogs);
    EXPECT_FALSE(dc.reconcileClients());
    EXPECT_FALSE(dc.writeBalances());
    // Neither refused call changed any payment.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(dialogs.texts(Dialogs::Kind::Warning),
              (QStringList{MenuAccess::refusalText(), MenuAccess::refusalText()}));
    // the main window's entry refuses it as well
    dialogs.clear();
    EXPECT_FALSE(MenuAccess::check(MenuEntry::DebtCorrections, 2, dialogs));
    EXPECT_EQ(dialogs.texts(), QStringList{MenuAccess::refusalText()});
    // Level 3 is allowed where level 2 was refused.
    EXPECT_TRUE(MenuAccess::allowed(MenuEntry::DebtCorrections, 3));
}
