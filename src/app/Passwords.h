#pragma once
#include <QString>

namespace qav {

// Employee and lock passwords are kept as Argon2id hashes (libsodium's crypto_pwhash_str
// strings, about 97 characters), never in the clear.
namespace Passwords {

// A new Argon2id hash of the password with the interactive limits (about 0.1 s).
QString hash(const QString& password);
// True when the stored value is a password hash rather than a clear password of an
// older database.
bool isHash(const QString& stored);
// Compares a typed password (as typed: case and blanks count) with a stored value:
// a hash is verified, a clear legacy value is compared whole.
bool matches(const QString& stored, const QString& typed);

// The master password opens any existing login and stands for the old lock password.
// Kept in the settings store as a hash ("Security"/"MasterPassword"); "tykmo" while unset.
bool isMaster(const QString& typed);
void setMaster(const QString& password);

// The password the first administrator receives in an empty database
// ("Security"/"FirstAdminPassword"; "quin" while unset).
QString firstAdminPassword();

} // namespace Passwords

} // namespace qav
