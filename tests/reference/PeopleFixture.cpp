/*
 * Hashes the fixture password once and reuses it on later calls.
 */
#include "PeopleFixture.h"
#include "app/Passwords.h"

namespace qav::test::people {

QString PeopleFixture::knownHash()
{
    static const QString h = Passwords::hash(QStringLiteral("slaptas"));
    return h;
}

} // namespace qav::test::people
