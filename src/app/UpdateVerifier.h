#pragma once
#include <QByteArray>
#include <QString>

namespace qav {

// Checks a downloaded program against the maker's Ed25519 signature (libsodium
// crypto_sign_detached). The signature file is a small signed manifest:
//
//     <name> <version>
//     <base64 of the signature over "<name> <version>\n" followed by the file's bytes>
//
// so a signature holds for one file name and one version only: the help program's
// signature cannot pass for the program, nor an older program for a newer one.
namespace UpdateVerifier {

// The maker's public key the program trusts: built in (CMake option
// QAV_UPDATE_PUBLIC_KEY, base64 of its 32 bytes; empty: updates are off). Nothing a
// user's files hold can change it.
QByteArray trustedKey();
// Tests run with a key of their own, for this process only.
void setKeyForTesting(const QByteArray& publicKey);

// The 32 key bytes of a base64 text; ConfigError when it is no Ed25519 public key.
QByteArray parsePublicKey(const QString& base64);
// The 64 signature bytes of base64 text (or raw); empty when it is neither.
QByteArray parseSignature(const QByteArray& text);
// True when `signature` signs `message` under `publicKey`.
bool verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);

// The signed manifest's first line for a file: "<name> <version>".
QByteArray manifestLine(const QString& name, const QString& version);
// -1, 0 or 1 as dotted version a is older than, equal to or newer than b ("1.9" < "1.10").
int compareVersions(const QString& a, const QString& b);

// Throws DbError naming `what` unless the signature file signs `data` as the file `name`
// under the trusted key; returns the signed version.
QString require(const QByteArray& data, const QByteArray& signatureFile, const QString& name, const QString& what);

} // namespace UpdateVerifier

} // namespace qav
