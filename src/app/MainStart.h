#pragma once

namespace qav {

class Dataset;
class Holidays;
class TDM;

// What the main window does when it is first shown, after writing its title: the
// upgrade, the shared lookup datasets, the default media outlet, the settings row and
// the holidays of the date planner. A DbError stops it where it happened.
namespace MainStart {

void run(TDM& dm, Holidays& holidays);

// The outlet marked default_media = 1, else the first by name; 0 when the table is
// empty or has no such column. Leaves the media dataset on that row.
int defaultMediaId(Dataset& media);

// Clears the planner's holidays and adds one per row (month, day) in the order read.
void loadHolidays(Dataset& holidayRows, Holidays& holidays);

} // namespace MainStart

} // namespace qav
