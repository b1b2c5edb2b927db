#pragma once
#include <QString>

namespace qav {

class Database;
class Dataset;
class Dialogs;

// The password that protects locking and unlocking orders: db_info.lock_passwd, kept as
// an Argon2id hash (a clear value of an older database is still accepted).
namespace LockPassword {

// Whether the typed text opens the lock password of the settings row (read afresh from
// the database, so a change made at another workstation counts at once). An empty
// lock_passwd is opened by an empty text. A clear legacy value that matches is replaced
// by its hash.
bool check(Database& db, const QString& typed);

// "Keisti" of the parameters window on the settings row `info` shows: the old password
// must open the stored one or be the master password; the new one must be given and
// repeated exactly. The hash is read and written by statements of its own (`info` holds
// no password column) and pending edits of `info` are left as they are. Tells the user
// the outcome through dialogs; true when the new hash was saved.
bool change(Dataset& info, const QString& oldPassword, const QString& newPassword, const QString& repeated,
            Dialogs& dialogs);

// "Keisti" beside the master password on the same page: only a level-3 user may change
// it; the old one must be the current master password, the new one given and repeated
// exactly (the lock password's messages). The hash is stored in db_info.master_passwd.
bool changeMaster(Database& db, int accessLevel, const QString& oldPassword, const QString& newPassword,
                  const QString& repeated, Dialogs& dialogs);
QString masterRightsText();

} // namespace LockPassword

} // namespace qav
