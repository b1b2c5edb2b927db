/*
 * Returns the database's error text unchanged as the general error text.
 */
#include "data/Dialogs.h"

namespace qav {

QString generalErrorText(const QString& databaseText)
{
    return databaseText;
}

} // namespace qav
