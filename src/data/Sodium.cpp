/*
 * Initialises libsodium once through a function-local static; every call throws DbError if that
 * failed.
 */
#include "data/Sodium.h"
#include "data/Error.h"
#include <sodium.h>

namespace qav {

void initSodium()
{
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw DbError(QStringLiteral("Nepavyko paruošti kriptografijos bibliotekos (libsodium)."));
}

} // namespace qav
