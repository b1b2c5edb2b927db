#pragma once

namespace qav {

// The program's names, locale and quit rule; called once the application object exists.
void setUpApplication();

} // namespace qav
