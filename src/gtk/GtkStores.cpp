#include "gtk/GtkStores.h"

#include <glib.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "gtk/GtkFiles.h"
#include "platform/SavedFiles.h"

namespace tavrel::gtk {

namespace {

// Names of a database's companions, which belong to it and go where it goes: a write-ahead log
// left beside a new database would be played into it.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
constexpr int kMostSetAside = 99;

// Why SQLite cannot use the database at path, or nothing when it can, or when it cannot tell
// (busy, locked, out of memory): only a store that is surely damaged goes.
std::string DatabaseDamage(const std::string& path) {
  sqlite3* db = nullptr;
  std::string damage;
  int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (result == SQLITE_OK) {
    sqlite3_stmt* check = nullptr;
    result = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (result == SQLITE_OK) {
      result = sqlite3_step(check);
      if (result == SQLITE_ROW) {
        const auto* said = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        if (said && std::string{said} != "ok")
          damage = said;
      }
    }
    sqlite3_finalize(check);
  }
  const int primary = result & 0xFF;
  if (damage.empty() && (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT))
    damage = sqlite3_errstr(result);
  sqlite3_close(db);
  return damage;
}

// Moves path to a free name beside it; the name, or nothing when no move worked.
std::string SetAside(const std::string& path) {
  for (int number = 1; number <= kMostSetAside; ++number) {
    std::string aside = SetAsideName(path, number);
    const MoveResult moved = MoveWithoutReplacing(path, aside);
    if (moved.Outcome == DownloadPlacement::Outcome::Placed)
      return aside;
    if (moved.Outcome == DownloadPlacement::Outcome::Failed) {
      std::fprintf(stderr, "tavrel: %s cannot be set aside: %s\n", path.c_str(),
                   g_strerror(moved.Error));
      return {};
    }
  }
  return {};
}

void CheckDatabase(const std::string& path, const char* what) {
  if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
    return;
  const std::string damage = g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)
                                 ? DatabaseDamage(path)
                                 : std::string{"not a file"};
  if (damage.empty())
    return;
  const std::string aside = SetAside(path);
  if (aside.empty())
    return;
  for (const char* companion : kCompanions) {
    const std::string from = path + companion;
    if (g_file_test(from.c_str(), G_FILE_TEST_EXISTS))
      static_cast<void>(MoveWithoutReplacing(from, aside + companion));
  }
  std::fprintf(stderr,
               "tavrel: the %s %s cannot be read (%s); it is kept as %s and a new one is made\n",
               what, path.c_str(), damage.c_str(), aside.c_str());
}

void CheckFolder(const std::string& path, const char* what) {
  if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS) ||
      g_file_test(path.c_str(), G_FILE_TEST_IS_DIR))
    return;
  const std::string aside = SetAside(path);
  if (!aside.empty()) {
    std::fprintf(stderr,
                 "tavrel: the %s %s is not a folder; it is kept as %s and a new one is made\n",
                 what, path.c_str(), aside.c_str());
  }
}

}  // namespace

void SetAsideDamagedStores(const std::string& data, const std::string& cache) {
  CheckDatabase(data + "/cookies.sqlite", "cookie store");
  CheckDatabase(cache + "/hsts-storage.sqlite", "HSTS store");
  CheckFolder(cache + "/WebKitCache", "disk cache");
}

}  // namespace tavrel::gtk
