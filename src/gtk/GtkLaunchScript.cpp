#include "gtk/GtkLaunchScript.h"

#include <sys/random.h>

#include <cerrno>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "gtk/GLibHandles.h"
#include "gtk/GtkCommon.h"
#include "platform/StandInNavigation.h"

namespace tavrel::gtk {
namespace {

// Both scripts (resources/scripts, compiled into the program's resource bundle) run in every frame
// before the page's own. The page's scripts may replace any global and read anything in the page's
// world, so the launch script holds its key in a world of its own and makes every stand-in there;
// the page part only passes on what the page asked for, by an event the launch script takes in its
// own world first.
constexpr const char* kLaunchEvent = "tavrel-launch";
constexpr const char* kLaunchWorld = "tavrel-launch";
constexpr const char* kLaunchPartResource = "/tavrel/scripts/launch-world.js";
constexpr const char* kPagePartResource = "/tavrel/scripts/page-world.js";

// The values go into the scripts' string literals as they stand.
constexpr bool FitsInScriptString(std::string_view text) {
  return text.find_first_of("'\\\n\r") == std::string_view::npos;
}
static_assert(FitsInScriptString(kStandInAddress));

// A script as the bundle holds it. The bundle is part of the program, so a script missing from it
// is a broken build.
std::string ScriptResource(const char* path) {
  ErrorHolder error;
  const std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(
      g_resources_lookup_data(path, G_RESOURCE_LOOKUP_FLAGS_NONE, error.Out()), &g_bytes_unref);
  if (!bytes)
    g_error("the program's resources have no %s: %s", path, error.Get()->message);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return {data, size};
}

struct Placeholder {
  std::string_view Name;
  std::string_view Value;
};

// The script at path with each placeholder replaced by its value. The scripts use "@" for nothing
// else, so one left over is a placeholder the program gives no value, and the script would not
// work.
std::string Filled(const char* path, std::initializer_list<Placeholder> placeholders) {
  std::string script = ScriptResource(path);
  for (const Placeholder& placeholder : placeholders) {
    for (std::size_t at = script.find(placeholder.Name); at != std::string::npos;
         at = script.find(placeholder.Name, at + placeholder.Value.size())) {
      script.replace(at, placeholder.Name.size(), placeholder.Value);
    }
  }
  if (const std::size_t left = script.find('@'); left != std::string::npos)
    g_error("%s: no value for %.20s", path, script.c_str() + left);
  return script;
}

// Random bytes from the kernel; nothing when it has none to give, and then no stand-in counts.
std::string MakeKey() {
  std::string bytes(kStandInKeyLength / 2, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t read = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (read < 0 && errno == EINTR)
      continue;
    if (read <= 0)
      return {};
    got += static_cast<std::size_t>(read);
  }
  return StandInKey(bytes);
}

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const noexcept { webkit_user_script_unref(script); }
};

// In the world named, or the page's own for none.
void AddScript(WebKitUserContentManager* content, const std::string& source, const char* world) {
  const std::unique_ptr<WebKitUserScript, UserScriptUnref> script(
      world
          ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr)
          : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(content, script.get());
}

}  // namespace

const std::string& LaunchKey() {
  static const std::string key = MakeKey();
  return key;
}

void InstallLaunchScript(WebKitWebView* view) {
  // Views on one web process share their content manager; the script must run once per page.
  static constexpr const char* kInstalledKey = "tavrel-launch-script";
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  if (g_object_get_data(G_OBJECT(content), kInstalledKey))
    return;
  g_object_set_data(G_OBJECT(content), kInstalledKey, GINT_TO_POINTER(1));
  // The launch part first: it must be listening before the page part can pass anything on.
  const std::string launch =
      Filled(kLaunchPartResource, {{"@STAND_IN@", kStandInAddress},
                                   {"@KEY@", LaunchKey()},
                                   {"@EVENT@", kLaunchEvent},
                                   {"@FORM_GET@", {&kStandInFormGet, 1}},
                                   {"@AS_IS@", {&kStandInAsIs, 1}},
                                   {"@TOP_FRAME@", {&kStandInTopFrame, 1}},
                                   {"@ELSEWHERE@", {&kStandInElsewhere, 1}}});
  AddScript(content, launch, kLaunchWorld);
  AddScript(content, Filled(kPagePartResource, {{"@EVENT@", kLaunchEvent}}), nullptr);
}

}  // namespace tavrel::gtk
