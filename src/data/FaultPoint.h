#pragma once

namespace qav {

// Named points inside operations that write several rows, after some rows are written
// and before the commit. The program sets no handler, so reaching a point does nothing;
// the reliability tests set one that ends the process there, to prove that the database
// then holds all of the operation or none of it.
//
// The database itself reaches "write" after each statement that is not a plain read
// inside a transaction, and "commit" just before an outermost commit.
namespace FaultPoint {

using Handler = void (*)(const char* point);

void setHandler(Handler handler);
void reach(const char* point);
bool active();

} // namespace FaultPoint

} // namespace qav
