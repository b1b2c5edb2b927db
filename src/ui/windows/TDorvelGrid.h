#pragma once
#include "ui/windows/TFilterGrid.h"

namespace qav {

// The filter grid under the name most list windows use; it adds nothing of its own.
// Those windows turn AnyKeyFilter on.
class TDorvelGrid : public TFilterGrid {
    Q_OBJECT
public:
    using TFilterGrid::TFilterGrid;
};

} // namespace qav
