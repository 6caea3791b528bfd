// The engine's stores on disk that it cannot mend by itself: a cookie or HSTS database it cannot
// read, or a cache folder that is not a folder, leaves the player logged out (or uncached) on
// every later start. Such a store is set aside under a name beside it, never deleted, before the
// engine opens it, and the engine makes a new one; each says so in one line on the error output.
// Limits: only what SQLite itself reports as not a database or damaged counts as damaged; a
// store another running copy of the program holds is left alone.
#pragma once

#include <string>

namespace tavrel::gtk {

// data and cache are the engine's base data and cache folders.
void SetAsideDamagedStores(const std::string& data, const std::string& cache);

}  // namespace tavrel::gtk
