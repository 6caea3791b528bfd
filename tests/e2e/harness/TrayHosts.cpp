/*
 * Plays the desktop panel's side of the StatusNotifierItem protocol over GDBus, so that tests can
 * inspect and click a tray icon. The constructor connects, exports the watcher object and then
 * claims the well-known name; items that register are appended to registrations_ by a handler that
 * runs from the GLib main context. The other methods are blocking calls towards the bus or an
 * item, made through Call, where a null reply stands for any failure. Menu access goes in steps:
 * the item's Menu property gives an object path, and the layout fetched from there gives the ids
 * that a click needs.
 */
#include "harness/TrayHosts.h"

#include <stdexcept>

namespace tavrel::e2e {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
// Applies to each call on its own. ClickMenuItem can make four (Menu, Menu again, GetLayout,
// Event), so a very slow item could hold it for nearly 40 s.
constexpr int kCallTimeoutMs = 10000;

// GDBus checks incoming calls against this description before the handlers run, so the argument
// types read there must agree with it.
constexpr const char* kWatcherXml =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg name='service' type='s' direction='in'/>"
    "</method>"
    "<method name='RegisterStatusNotifierHost'><arg name='service' type='s' direction='in'/>"
    "</method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierHostRegistered'/>"
    "</interface></node>";

// Takes ownership: the message is copied out before the error is freed, and the caller must not
// use the pointer again. A null error gives a generic text.
std::string Take(GError* error) {
  std::string message = error ? error->message : "unknown error";
  if (error) {
    g_error_free(error);
  }
  return message;
}

}  // namespace

StatusNotifierWatcher::StatusNotifierWatcher(const std::string& address) {
  GError* error = nullptr;
  bus_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus_) {
    throw std::runtime_error("the watcher cannot reach the session bus: " + Take(error));
  }
  // With exit-on-close set, GLib would end the test process as soon as the bus went away.
  g_dbus_connection_set_exit_on_close(bus_, FALSE);
  // Parsed once and kept for the life of the process. The table below is shared as well, which
  // works because each watcher passes itself as the user data instead of being captured.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
  static const GDBusInterfaceVTable vtable{
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<StatusNotifierWatcher*>(data);
        if (g_str_equal(method, "RegisterStatusNotifierItem")) {
          const gchar* service = nullptr;
          // "&s" borrows the text from parameters, so registrations_ must make its own copy, which
          // emplace_back does by building a std::string.
          g_variant_get(parameters, "(&s)", &service);
          self->registrations_.emplace_back(service);
        }
        // Answers with an empty result and consumes the invocation. RegisterStatusNotifierHost
        // gets the same answer, with nothing recorded.
        g_dbus_method_invocation_return_value(invocation, nullptr);
      },
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
         GError**, gpointer data) -> GVariant* {
        auto* self = static_cast<StatusNotifierWatcher*>(data);
        if (g_str_equal(property, "RegisteredStatusNotifierItems")) {
          GVariantBuilder items;
          g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
          // This makes blocking bus calls from inside a handler. It does not deadlock, because
          // GDBus receives replies on its own worker thread and not through the main context that
          // is busy here.
          for (const std::string& item : self->LiveItems()) {
            g_variant_builder_add(&items, "s", item.c_str());
          }
          return g_variant_builder_end(&items);
        }
        if (g_str_equal(property, "IsStatusNotifierHostRegistered")) {
          return g_variant_new_boolean(TRUE);
        }
        return g_variant_new_int32(0);
      },
      nullptr,
      {}};
  // Exported before the name is requested, so that an item which sees the name appear finds the
  // object already there.
  registration_ = g_dbus_connection_register_object(
      bus_, "/StatusNotifierWatcher", node->interfaces[0], &vtable, this, nullptr, &error);
  if (!registration_) {
    throw std::runtime_error("the watcher cannot export itself: " + Take(error));
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", kWatcherName, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
      kCallTimeoutMs, nullptr, &error);
  if (!reply) {
    throw std::runtime_error("the watcher cannot take its name: " + Take(error));
  }
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  // Only 1 is accepted as success; with any other answer the items might be talking to a different
  // watcher.
  if (answer != 1) {
    throw std::runtime_error("another watcher holds the watcher's name");
  }
}

// Unregisters the object first, since its handlers hold a plain pointer to this watcher.
StatusNotifierWatcher::~StatusNotifierWatcher() {
  if (registration_) {
    g_dbus_connection_unregister_object(bus_, registration_);
  }
  g_dbus_connection_close_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
}

// Returns a reply the caller must unref, or null on an error or time-out, whose details are
// dropped. A fresh g_variant_new value can be passed straight in, as the call takes over its
// floating reference. A null reply_type accepts a reply of any type.
GVariant* StatusNotifierWatcher::Call(const std::string& service, const std::string& path,
                                      const char* interface, const char* method,
                                      GVariant* parameters, const char* reply_type) {
  return g_dbus_connection_call_sync(bus_, service.c_str(), path.c_str(), interface, method,
                                     parameters, reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
                                     G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
}

// Asks the bus about each recorded name in turn. An item that registered twice is listed twice
// while it lives, and a query that fails counts as not live.
std::vector<std::string> StatusNotifierWatcher::LiveItems() {
  std::vector<std::string> live;
  for (const std::string& service : registrations_) {
    GVariant* reply = Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", g_variant_new("(s)", service.c_str()), "(b)");
    gboolean owned = FALSE;
    if (reply) {
      g_variant_get(reply, "(b)", &owned);
      g_variant_unref(reply);
    }
    if (owned) {
      live.push_back(service);
    }
  }
  return live;
}

// Also gives nothing when the property exists but is neither a string nor an object path. Object
// paths are let through because MenuEntries and ClickMenuItem read Menu this way.
std::optional<std::string> StatusNotifierWatcher::StringProperty(const std::string& service,
                                                                 const std::string& name) {
  GVariant* reply = Call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kItemInterface, name.c_str()), "(v)");
  if (!reply) {
    return std::nullopt;
  }
  GVariant* value = nullptr;
  // Get wraps its result in a variant; this unpacks it into a new reference, released separately
  // from the reply.
  g_variant_get(reply, "(v)", &value);
  std::optional<std::string> text;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
      g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
    text = g_variant_get_string(value, nullptr);
  }
  g_variant_unref(value);
  g_variant_unref(reply);
  return text;
}

std::vector<std::pair<int, int>> StatusNotifierWatcher::IconPixmapSizes(
    const std::string& service) {
  std::vector<std::pair<int, int>> sizes;
  GVariant* reply = Call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kItemInterface, "IconPixmap"), "(v)");
  if (!reply) {
    return sizes;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // A property of another type gives an empty list, the same as no answer.
  if (g_variant_is_of_type(value, G_VARIANT_TYPE("a(iiay)"))) {
    for (gsize i = 0; i < g_variant_n_children(value); ++i) {
      GVariant* pixmap = g_variant_get_child_value(value, i);
      gint32 width = 0;
      gint32 height = 0;
      GVariant* bytes = nullptr;
      g_variant_get(pixmap, "(ii@ay)", &width, &height, &bytes);
      // Four bytes are expected per pixel: a 22 by 22 pixmap must carry 22 * 22 * 4 = 1936 bytes,
      // and one with 1900 is left out. The product is taken in gsize so that large sizes do not
      // overflow an int.
      if (g_variant_n_children(bytes) ==
          static_cast<gsize>(width) * static_cast<gsize>(height) * 4) {
        sizes.emplace_back(width, height);
      }
      g_variant_unref(bytes);
      g_variant_unref(pixmap);
    }
  }
  g_variant_unref(value);
  g_variant_unref(reply);
  return sizes;
}

bool StatusNotifierWatcher::Activate(const std::string& service) {
  GVariant* reply = Call(service, "/StatusNotifierItem", kItemInterface, "Activate",
                         g_variant_new("(ii)", 0, 0), nullptr);
  if (!reply) {
    return false;
  }
  g_variant_unref(reply);
  return true;
}

// Reads only the root's direct children; entries of submenus are not visited. The ids belong to
// the layout just fetched, so callers fetch again for each click instead of keeping them.
std::vector<std::pair<int, std::string>> StatusNotifierWatcher::MenuEntries(
    const std::string& service) {
  std::vector<std::pair<int, std::string>> entries;
  const std::optional<std::string> path = StringProperty(service, "Menu");
  if (!path) {
    return entries;
  }
  GVariant* reply =
      Call(service, *path, kMenuInterface, "GetLayout",
           g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), "(u(ia{sv}av))");
  if (!reply) {
    return entries;
  }
  // The reply is (revision, layout) and the layout is (id, properties, children), hence index 1
  // and then index 2.
  GVariant* layout = g_variant_get_child_value(reply, 1);
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    // Children come as an array of variants, so each must be unboxed before its fields can be
    // read.
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id = 0;
    GVariant* properties = nullptr;
    g_variant_get_child(child, 0, "i", &id);
    properties = g_variant_get_child_value(child, 1);
    const gchar* label = nullptr;
    // A lookup that finds no such key leaves its variable alone, so these are the defaults. An
    // entry with only the label "Quit" is kept, one that also has visible = false is dropped, and
    // so is one without a label, such as a separator.
    gboolean visible = TRUE;
    g_variant_lookup(properties, "label", "&s", &label);
    g_variant_lookup(properties, "visible", "b", &visible);
    if (visible && label) {
      // label points into properties, so it is copied here, before the unref below.
      entries.emplace_back(id, label);
    }
    g_variant_unref(properties);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(reply);
  return entries;
}

std::vector<std::string> StatusNotifierWatcher::MenuLabels(const std::string& service) {
  std::vector<std::string> labels;
  for (const auto& [id, label] : MenuEntries(service)) {
    labels.push_back(label);
  }
  return labels;
}

// Matches the label exactly and clicks the first entry that has it, so a later duplicate cannot be
// reached. Hidden entries are not found, as MenuEntries leaves them out.
bool StatusNotifierWatcher::ClickMenuItem(const std::string& service, const std::string& label) {
  const std::optional<std::string> path = StringProperty(service, "Menu");
  if (!path) {
    return false;
  }
  for (const auto& [id, entry] : MenuEntries(service)) {
    if (entry != label) {
      continue;
    }
    GVariant* reply =
        Call(service, *path, kMenuInterface, "Event",
             g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr);
    if (!reply) {
      return false;
    }
    g_variant_unref(reply);
    return true;
  }
  return false;
}

}  // namespace tavrel::e2e
