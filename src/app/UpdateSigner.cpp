/*
 * Makes the maker's side of signed updates: an Ed25519 key pair from libsodium, the secret key's
 * one-line base64 file text and its checked reading, and the signature file for a release.
 * signatureFile validates the name and version and builds the manifest line with
 * UpdateVerifier::manifestLine, so signer and verifier agree byte for byte. It signs that line, a
 * newline and the data, and writes the line followed by the base64 signature.
 */
#include "app/UpdateSigner.h"
#include "app/UpdateVerifier.h"
#include "data/Error.h"
#include "data/Sodium.h"
#include <QRegularExpression>
#include <sodium.h>

namespace qav::UpdateSigner {

namespace {
// Qt keeps bytes as char while libsodium takes unsigned char, so these views cast the buffer in
// place.
unsigned char* bytes(QByteArray& b)
{
    return reinterpret_cast<unsigned char*>(b.data());
}
const unsigned char* bytes(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}
} // namespace

KeyPair generate()
{
    initSodium();
    KeyPair k;
    k.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    k.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(bytes(k.publicKey), bytes(k.secretKey));
    return k;
}

QByteArray secretKeyText(const QByteArray& secretKey)
{
    // The trailing newline makes the file one whole text line; parseSecretKey trims it away again.
    return secretKey.toBase64() + '\n';
}

QByteArray parseSecretKey(const QByteArray& text)
{
    initSodium();
    // AbortOnBase64DecodingErrors turns any non-base64 character into a failure instead of
    // skipping it.
    auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    const QString bad = QStringLiteral("Tai ne slaptasis raktas (failas sugadintas arba ne tas).");
    if (!decoded || decoded.decoded.size() != crypto_sign_SECRETKEYBYTES)
        throw ConfigError(bad);
    QByteArray key = std::move(decoded.decoded);
    // The second half is the public key of the first: a damaged file would sign with a
    // key that verifies nothing.
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, 0), sk(crypto_sign_SECRETKEYBYTES, 0);
    // The key's first 32 bytes are read as the seed; rebuilding from that seed must give back all
    // 64 bytes, or the file is rejected.
    crypto_sign_seed_keypair(bytes(pk), bytes(sk), bytes(key));
    const bool whole = sodium_memcmp(sk.constData(), key.constData(), crypto_sign_SECRETKEYBYTES) == 0;
    // The rebuilt copy is wiped whatever the result, and the decoded key as well when it is
    // rejected.
    sodium_memzero(sk.data(), size_t(sk.size()));
    if (!whole) {
        sodium_memzero(key.data(), size_t(key.size()));
        throw ConfigError(bad);
    }
    return key;
}

QByteArray publicKeyOf(const QByteArray& secretKey)
{
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, 0);
    // The size is checked first, so the library only reads a 64-byte buffer; it copies out the
    // public half kept inside the secret key.
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES || crypto_sign_ed25519_sk_to_pk(bytes(pk), bytes(secretKey)) != 0)
        throw ConfigError(QStringLiteral("Tai ne slaptasis raktas (failas sugadintas arba ne tas)."));
    return pk;
}

bool isValidName(const QString& name)
{
    // Example: "qav.exe" matches, while "my file" and an empty name do not, since a blank would
    // split the manifest line.
    static const QRegularExpression re(QStringLiteral("^[^\\s\\p{Cc}]+$"));
    return re.match(name).hasMatch();
}

bool isValidVersion(const QString& version)
{
    // Each part has 1 to 9 digits: "1.42" passes, while "1.", "v1" and "1..2" fail.
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9})*$"));
    return re.match(version).hasMatch();
}

QByteArray signatureFile(const QByteArray& data, const QString& name, const QString& version, const QByteArray& secretKey)
{
    if (!isValidName(name))
        throw ConfigError(QStringLiteral("Netinkamas failo vardas „%1“: vienas žodis be tarpų.").arg(name));
    if (!isValidVersion(version))
        throw ConfigError(QStringLiteral("Netinkama versija „%1“: skaičiai, atskirti taškais (pvz. 1.42).").arg(version));
    // Only the length is checked here; integrity is checked when parseSecretKey reads the key
    // file.
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        throw ConfigError(QStringLiteral("Tai ne slaptasis raktas (failas sugadintas arba ne tas)."));
    initSodium();
    const QByteArray line = UpdateVerifier::manifestLine(name, version);
    // The same message the verifier checks (plain Ed25519, not the pre-hashed variant).
    const QByteArray message = line + '\n' + data;
    QByteArray sig(crypto_sign_BYTES, 0);
    // The length output is null because a detached signature is always crypto_sign_BYTES long.
    crypto_sign_detached(bytes(sig), nullptr, bytes(message), quint64(message.size()), bytes(secretKey));
    return line + '\n' + sig.toBase64() + '\n';
}

} // namespace qav::UpdateSigner
