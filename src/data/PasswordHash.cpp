#include "data/PasswordHash.h"
#include "data/Error.h"
#include "data/Sodium.h"
#include <sodium.h>

namespace qav::PasswordHash {

QString hash(const QString& password)
{
    initSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DbError(QStringLiteral("Nepakanka atminties slaptažodžiui užšifruoti."));
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$")) || stored.startsWith(QLatin1String("$argon2i$"));
}

bool matches(const QString& stored, const QString& typed)
{
    if (!isHash(stored))
        return stored == typed;
    initSodium();
    const QByteArray h = stored.toLatin1();
    const QByteArray pw = typed.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
}

QString defaultMasterHash()
{
    // Computed once: hashing at every schema creation would cost each new database
    // (and each test database) a tenth of a second for a value that is the same.
    return QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$BK3VpxFic4dkn4+wC24jyg$/R5FFco9hwadF4Ef1Yh2cAUiyIaNap/7ctRRdk5BCHI");
}

} // namespace qav::PasswordHash
