/*
 * Checks release files against the maker's Ed25519 key with libsodium. require takes the trusted
 * key, which is a test key set for this process or else the built-in one. It splits the signature
 * file at its first newline and checks that the manifest line names the expected file and carries
 * a version. It then verifies the signature over that line, a newline and the data, and returns
 * the signed version. compareVersions orders such versions part by part as numbers.
 */
#include "app/UpdateVerifier.h"
#include "data/Sodium.h"
#include "data/Error.h"
#include <QList>
#include <sodium.h>

#ifndef QAV_UPDATE_PUBLIC_KEY
// With no key given at build time nothing is built in, so trustedKey returns an empty key and
// require refuses every file.
#define QAV_UPDATE_PUBLIC_KEY ""
#endif

namespace qav::UpdateVerifier {

namespace {
QByteArray& testingKey()
{
    // A function-local static, so the test key lasts for the process.
    static QByteArray key;
    return key;
}

} // namespace

QByteArray trustedKey()
{
    // A key set through setKeyForTesting takes precedence over the built-in one.
    if (!testingKey().isEmpty())
        return testingKey();
    const QString builtIn = QString::fromLatin1(QAV_UPDATE_PUBLIC_KEY);
    // A malformed built-in key makes parsePublicKey throw ConfigError, and that error reaches the
    // callers of trustedKey and require.
    return builtIn.isEmpty() ? QByteArray() : parsePublicKey(builtIn);
}

void setKeyForTesting(const QByteArray& publicKey)
{
    testingKey() = publicKey;
}

QByteArray parsePublicKey(const QString& base64)
{
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_PUBLICKEYBYTES)
        throw ConfigError(QStringLiteral("Netinkamas į programą įdėtas gamintojo viešasis raktas."));
    return decoded.decoded;
}

QByteArray parseSignature(const QByteArray& text)
{
    // A text exactly 64 bytes long is taken as a raw signature; any other text must be base64 of
    // 64 bytes.
    if (text.size() == crypto_sign_BYTES)
        return text;
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && decoded.decoded.size() == crypto_sign_BYTES)
        return decoded.decoded;
    // Empty means unusable; verify then returns false instead of throwing.
    return {};
}

bool verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    initSodium();
    const QByteArray sig = parseSignature(signature);
    if (sig.isEmpty() || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       quint64(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

QByteArray manifestLine(const QString& name, const QString& version)
{
    return (name + QLatin1Char(' ') + version).toUtf8();
}

int compareVersions(const QString& a, const QString& b)
{
    const QStringList x = a.split(QLatin1Char('.')), y = b.split(QLatin1Char('.'));
    // Missing parts count as 0: "1.4" against "1.4.0" gives 0, and "1.9" against "1.10" compares 9
    // with 10 and gives -1.
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const int p = x.value(i, QStringLiteral("0")).toInt(), q = y.value(i, QStringLiteral("0")).toInt();
        if (p != q)
            return p < q ? -1 : 1;
    }
    return 0;
}

QString require(const QByteArray& data, const QByteArray& signatureFile, const QString& name, const QString& what)
{
    const QByteArray key = trustedKey();
    if (key.isEmpty())
        throw ConfigError(QStringLiteral("Programos atnaujinimai neįjungti: į šią programą neįdėtas gamintojo viešasis "
                                         "raktas, failo „%1“ patikrinti negalima.").arg(what));
    const QString bad = QStringLiteral("Failo „%1“ parašas netinka: failas nenaudojamas.").arg(what);
    // Only the first newline splits; everything after it, including a trailing newline, goes to
    // parseSignature, which trims base64 text.
    const qsizetype nl = signatureFile.indexOf('\n');
    if (nl < 0)
        throw DbError(bad);
    // trimmed also drops a carriage return, and the message is rebuilt from this trimmed line.
    const QByteArray line = signatureFile.left(nl).trimmed();
    const QList<QByteArray> parts = line.split(' ');
    // The name must match exactly, so a signature made for another file name fails; the version is
    // only required to be non-empty and is returned.
    if (parts.size() != 2 || QString::fromUtf8(parts[0]) != name || parts[1].isEmpty())
        throw DbError(bad);
    // Every failure after the key check throws the same DbError text.
    if (!verify(line + '\n' + data, signatureFile.mid(nl + 1), key))
        throw DbError(bad);
    return QString::fromUtf8(parts[1]);
}

} // namespace qav::UpdateVerifier
