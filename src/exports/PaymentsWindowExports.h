#pragma once

namespace qav {

// Gives the payments window's "&Stekui" and spreadsheet buttons their exports: the
// accounting file of the search period and the sheets of the payments list (or of its
// grouped search when "Sutraukti sąsk. eksport." is checked) and of the three summaries.
// Run once at start-up, before the window is built.
void installPaymentsWindowExports();

} // namespace qav
