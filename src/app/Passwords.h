#pragma once
#include <QString>

namespace qav {

class Database;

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
// Its hash lives in the database (db_info.master_passwd), where no workstation's own
// files can replace it; a new or upgraded database starts with "tykmo". Only a
// database not yet upgraded (no such column) still takes "tykmo" as it stands.
bool isMaster(Database& db, const QString& typed);

// The password the first administrator receives in an empty database
// ("Security"/"FirstAdminPassword"; "quin" while unset).
QString firstAdminPassword();

} // namespace Passwords

} // namespace qav
