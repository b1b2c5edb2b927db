#include "app/UpdateVerifier.h"
#include "app/Sodium.h"
#include "data/Error.h"
#include "data/Settings.h"
#include <sodium.h>

namespace qav::UpdateVerifier {

namespace {
const QString kGroup = QStringLiteral("Update");
const QString kKey = QStringLiteral("PublicKey");

} // namespace

QString publicKeySetting()
{
    return Settings::read(kGroup, kKey);
}

void setPublicKeySetting(const QString& base64)
{
    Settings::write(kGroup, kKey, base64);
}

QByteArray parsePublicKey(const QString& base64)
{
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_PUBLICKEYBYTES)
        throw ConfigError(QStringLiteral("Netinkamas gamintojo viešasis raktas (nustatymų raktas „Update“, reikšmė „PublicKey“)."));
    return decoded.decoded;
}

QByteArray parseSignature(const QByteArray& file)
{
    if (file.size() == crypto_sign_BYTES)
        return file;
    const auto decoded = QByteArray::fromBase64Encoding(file.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && decoded.decoded.size() == crypto_sign_BYTES)
        return decoded.decoded;
    return {};
}

bool verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey)
{
    initSodium();
    const QByteArray sig = parseSignature(signature);
    if (sig.isEmpty() || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()),
                                       reinterpret_cast<const unsigned char*>(data.constData()),
                                       quint64(data.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

void require(const QByteArray& data, const QByteArray& signature, const QString& what)
{
    const QString key = publicKeySetting();
    if (key.trimmed().isEmpty())
        throw ConfigError(QStringLiteral("Nenurodytas gamintojo viešasis raktas (nustatymų raktas „Update“, reikšmė "
                                         "„PublicKey“): failo „%1“ patikrinti negalima.").arg(what));
    if (!verify(data, signature, parsePublicKey(key)))
        throw DbError(QStringLiteral("Failo „%1“ parašas netinka: failas nenaudojamas.").arg(what));
}

} // namespace qav::UpdateVerifier
