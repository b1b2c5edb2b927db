#include "app/Passwords.h"
#include "app/Sodium.h"
#include "data/Error.h"
#include "data/Settings.h"
#include <sodium.h>

namespace qav::Passwords {

namespace {
const QString kGroup = QStringLiteral("Security");
const QString kMaster = QStringLiteral("MasterPassword");
const QString kFirstAdmin = QStringLiteral("FirstAdminPassword");

} // namespace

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

bool isMaster(const QString& typed)
{
    const QString stored = Settings::read(kGroup, kMaster);
    if (stored.isEmpty())
        return typed == QLatin1String("tykmo");
    return matches(stored, typed);
}

void setMaster(const QString& password)
{
    Settings::write(kGroup, kMaster, hash(password));
}

QString firstAdminPassword()
{
    return Settings::read(kGroup, kFirstAdmin, QStringLiteral("quin"));
}

} // namespace qav::Passwords
