#pragma once
#include <QString>

namespace qav {

// The logged-in user: filled once at login, read everywhere.
struct CurrentUserInfo {
    int userId = 0;
    int accessLevel = 0;
    QString fullName;
    QString position;
    QString invoiceSeries;
    int defaultMediaId = 0;
};

CurrentUserInfo& CurrentUser();

} // namespace qav
