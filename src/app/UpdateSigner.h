#pragma once
#include <QByteArray>
#include <QString>

namespace qav {

// The maker's side of UpdateVerifier: an Ed25519 key pair and the signed manifest of a
// release file, exactly as the program checks it before it installs or starts a file.
namespace UpdateSigner {

struct KeyPair {
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes (seed and public key, as libsodium keeps it)
};
KeyPair generate();

// The text a secret key is kept as in its file (one line of base64) and back. The
// reading checks that the key is whole: ConfigError when it is not a secret key.
QByteArray secretKeyText(const QByteArray& secretKey);
QByteArray parseSecretKey(const QByteArray& text);
// The 32-byte public key belonging to a secret key.
QByteArray publicKeyOf(const QByteArray& secretKey);

// Whether a name or version may stand in the manifest line: a name is one word without
// blanks or control characters, a version is dotted numbers ("1.42").
bool isValidName(const QString& name);
bool isValidVersion(const QString& version);

// The signature file of `data` released as `name` `version`:
//     <name> <version>\n<base64 of the signature over "<name> <version>\n" + data>\n
// ConfigError for a name or version the manifest cannot hold.
QByteArray signatureFile(const QByteArray& data, const QString& name, const QString& version, const QByteArray& secretKey);

} // namespace UpdateSigner

} // namespace qav
