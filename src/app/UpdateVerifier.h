#pragma once
#include <QByteArray>
#include <QString>

namespace qav {

// Checks a downloaded program against the maker's detached Ed25519 signature
// (libsodium crypto_sign_detached over the whole file).
namespace UpdateVerifier {

// The maker's public key: settings store "Update"/"PublicKey", base64 of its 32 bytes.
QString publicKeySetting();
void setPublicKeySetting(const QString& base64);

// The 32 key bytes of a base64 text; ConfigError when it is no Ed25519 public key.
QByteArray parsePublicKey(const QString& base64);
// A signature file holds the 64 signature bytes, raw or as base64 text; an empty
// array when it is neither.
QByteArray parseSignature(const QByteArray& file);

// True when `signature` (a signature file's content) signs `data` under `publicKey`.
bool verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);

// Throws DbError naming the file `what` unless the data verifies under the key of the settings.
void require(const QByteArray& data, const QByteArray& signature, const QString& what);

} // namespace UpdateVerifier

} // namespace qav
