// The shortcut's icon: the icon theme's entry of the installed program, or the program's own
// picture copied into its data folder. Limits: the theme is asked once, at the time of writing;
// an icon installed later is not taken up by a shortcut made before.
#include "gtk/GtkShortcutIcon.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "gtk/GLibHandles.h"

namespace tavrel::gtk {

namespace {

struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

bool WriteNew(const std::string& path, GBytes* bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  gsize written = 0;
  bool ok = true;
  while (ok && written < size) {
    const ssize_t n = write(fd, data + written, size - written);
    if (n < 0 && errno == EINTR)
      continue;
    ok = n > 0;
    if (ok)
      written += static_cast<gsize>(n);
  }
  ok = close(fd) == 0 && ok;
  // Half a picture would be a broken icon: none is better.
  if (!ok)
    unlink(path.c_str());
  return ok;
}

}  // namespace

std::string ShortcutIcon(const TShortcut& shortcut) {
  if (!shortcut.IconName.empty() &&
      gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), shortcut.IconName.c_str()))
    return shortcut.IconName;
  if (shortcut.IconPicture.empty() || shortcut.IconName.empty())
    return {};
  const OwnedString folder{g_build_filename(g_get_user_data_dir(), "tavrel", nullptr)};
  const std::string file = std::string{folder.get()} + "/" + shortcut.IconName + ".png";
  // The player's own file there (or an earlier copy) stays as it is.
  struct stat info {};
  if (lstat(file.c_str(), &info) == 0)
    return S_ISREG(info.st_mode) ? file : std::string{};
  const std::unique_ptr<GBytes, GBytesUnref> picture{
      g_resources_lookup_data(shortcut.IconPicture.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr)};
  if (!picture || g_mkdir_with_parents(folder.get(), 0700) != 0)
    return {};
  return WriteNew(file, picture.get()) ? file : std::string{};
}

}  // namespace tavrel::gtk
