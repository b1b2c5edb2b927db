#pragma once
#include <QtGlobal>

// The shared counters. Each number is taken and the counter advanced in one UPDATE …
// RETURNING (atomic by itself; part of the caller's transaction when there is one), so
// two workstations never get the same number.
// A null counter counts as 1: the first number taken from it is 1 and it then holds 2.
namespace qav {

class Database;

// db_info.sask_nr: the invoice number taken; numbers are never given back.
int takeInvoiceNumber(Database& db);
// db_info.uzsak_nr: the order number taken (numbering by the settings counter).
int takeOrderNumber(Database& db);
// skelbikai.numeris of one outlet: the media order number taken. An unknown outlet
// throws DbError.
int takeMediaOrderNumber(Database& db, qint64 skelbikasId);

} // namespace qav
