#pragma once

namespace qav {

class TMainForm;

// Attaches the client, employee and dictionary rules to the main window's data module
// (for as long as the window lives) and opens the reference windows from its menu
// entries "Darbuotojai", "Klientai", "Kita informacija" and "Sutartys su Media".
void installReferenceWindows(TMainForm& main);

} // namespace qav
