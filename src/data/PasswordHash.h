#pragma once
#include <QString>

namespace qav {

class Database;

// Argon2id password hashes (libsodium's crypto_pwhash_str strings, about 97 characters).
// Employee, lock and master passwords are stored only in this form.
namespace PasswordHash {

// A new hash of the password with the interactive limits (about 0.1 s).
QString hash(const QString& password);
// True when the stored value is a hash rather than a clear password of an older database.
bool isHash(const QString& stored);
// Compares a typed password (as typed: case and blanks count) with a stored value:
// a hash is verified, a clear legacy value is compared whole.
bool matches(const QString& stored, const QString& typed);

// The hash a new or upgraded database starts with as its master password ("tykmo").
QString defaultMasterHash();

} // namespace PasswordHash

} // namespace qav
