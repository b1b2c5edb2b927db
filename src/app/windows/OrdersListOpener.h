#pragma once
#include <functional>

class QWidget;

namespace qav {

class OrdersListWindows;

// Lets the payments window's debt drill-down open the orders list: a new list window is
// handed to `show` (the open one is brought forward), its boxes take the request's
// criteria and client, and the search runs.
void wireOrdersListOpener(OrdersListWindows& list, std::function<void(QWidget*)> show);

} // namespace qav
