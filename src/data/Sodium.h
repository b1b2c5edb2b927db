#pragma once

namespace qav {

// Prepares libsodium once per process (password hashes, update signatures); throws
// DbError when it cannot.
void initSodium();

} // namespace qav
