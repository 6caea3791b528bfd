#include "gtk/GtkPageGuard.h"
#include "gtk/GLibHandles.h"

#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "gtk/GtkCommon.h"

namespace tavrel::gtk {

namespace {

constexpr const char* kGuardKey = "tavrel-page-guard";
constexpr const char* kWatchedKey = "tavrel-downloads-watched";
// How long a navigation the player started may take to turn into a download.
constexpr std::int64_t kStartedKeptMs = 60000;
constexpr std::size_t kStartedKept = 8;

[[nodiscard]] PopupLimit& Popups() {
  static PopupLimit limit;
  return limit;
}

[[nodiscard]] std::string DownloadFolder() {
  const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder ? folder : g_get_home_dir();
}

// Another name in the same folder for a file that must not replace one that appeared meanwhile:
// "name (2).ext".
[[nodiscard]] std::string NumberedName(const std::string& path, int number) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > slash + 1;
  const std::size_t cut = has_extension ? dot : path.size();
  return path.substr(0, cut) + " (" + std::to_string(number) + ")" + path.substr(cut);
}

// One download the player agreed to: the save dialog, then the transfer into a folder of its
// own beside the chosen file, then the move into place. The engine deletes a destination it
// could not finish, so it never writes to the chosen name itself.
class SaveDownload {
 public:
  static void Start(WebKitDownload* download, GtkWindow* parent) {
    auto* self = new SaveDownload(download, parent);
    g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), self);
    g_signal_connect(download, "failed", G_CALLBACK(OnFailed), self);
    g_signal_connect(download, "finished", G_CALLBACK(OnFinished), self);
  }

  static void Refuse(WebKitDownload* download) {
    g_signal_connect(download, "decide-destination",
                     G_CALLBACK(+[](WebKitDownload* refused, gchar*, gpointer) -> gboolean {
                       webkit_download_cancel(refused);
                       return TRUE;
                     }),
                     nullptr);
    webkit_download_cancel(download);
  }

 private:
  SaveDownload(WebKitDownload* download, GtkWindow* parent)
      : download_(WEBKIT_DOWNLOAD(g_object_ref(download))), parent_(parent) {
    if (parent_)
      g_object_add_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
  }

  ~SaveDownload() {
    CloseDialog();
    if (parent_)
      g_object_remove_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
    g_signal_handlers_disconnect_by_data(download_, this);
    g_object_unref(download_);
  }

  void CloseDialog() {
    if (!dialog_)
      return;
    g_signal_handlers_disconnect_by_data(dialog_, this);
    gtk_widget_destroy(dialog_);
    dialog_ = nullptr;
  }

  // The dialog does not hold the player's other windows: the game and the launcher's close
  // button go on working while it is open.
  static gboolean OnDecideDestination(WebKitDownload*, gchar* suggested, gpointer data) {
    auto* self = static_cast<SaveDownload*>(data);
    Guarded([&] {
      const std::string name = SafeDownloadName(suggested ? suggested : "");
      self->dialog_ = gtk_file_chooser_dialog_new(
          name.c_str(), self->parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
          "_Save", GTK_RESPONSE_ACCEPT, nullptr);
      GtkFileChooser* chooser = GTK_FILE_CHOOSER(self->dialog_);
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      gtk_file_chooser_set_current_folder(chooser, DownloadFolder().c_str());
      gtk_file_chooser_set_current_name(chooser, name.c_str());
      gtk_dialog_set_default_response(GTK_DIALOG(self->dialog_), GTK_RESPONSE_ACCEPT);
      gtk_window_set_role(GTK_WINDOW(self->dialog_), "SaveDownload");
      g_signal_connect(self->dialog_, "response", G_CALLBACK(OnResponse), self);
      gtk_widget_show(self->dialog_);
    });
    if (!self->dialog_)
      webkit_download_cancel(self->download_);
    return TRUE;
  }

  static void OnResponse(GtkDialog* dialog, gint response, gpointer data) {
    auto* self = static_cast<SaveDownload*>(data);
    std::string target;
    if (response == GTK_RESPONSE_ACCEPT) {
      if (const OwnedString chosen{gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))})
        target = chosen.get();
    }
    self->CloseDialog();
    if (target.empty() || !self->Prepare(target)) {
      webkit_download_cancel(self->download_);
      return;
    }
    const OwnedString uri{g_filename_to_uri(self->part_.c_str(), nullptr, nullptr)};
    webkit_download_set_allow_overwrite(self->download_, FALSE);
    webkit_download_set_destination(self->download_, uri.get());
  }

  // A fresh folder beside the target holds the file while it arrives.
  bool Prepare(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos || slash + 1 == target.size())
      return false;
    std::string folder = target.substr(0, slash + 1) + ".tavrel-download-XXXXXX";
    if (!g_mkdtemp(folder.data()))
      return false;
    target_ = target;
    replace_ = g_file_test(target.c_str(), G_FILE_TEST_EXISTS);
    folder_ = folder;
    part_ = folder + target.substr(slash);
    return true;
  }

  static void OnFailed(WebKitDownload*, GError*, gpointer data) {
    static_cast<SaveDownload*>(data)->failed_ = true;
  }

  static void OnFinished(WebKitDownload*, gpointer data) {
    auto* self = static_cast<SaveDownload*>(data);
    if (!self->failed_ && !self->part_.empty())
      self->MoveIntoPlace();
    self->RemoveFolder();
    delete self;
  }

  // The player agreed to replace the file only if it was there when they chose it; a file that
  // appeared since keeps its name.
  void MoveIntoPlace() {
    if (replace_) {
      g_rename(part_.c_str(), target_.c_str());
      return;
    }
    for (int number = 1; number < 100; ++number) {
      const std::string name = number == 1 ? target_ : NumberedName(target_, number);
      if (link(part_.c_str(), name.c_str()) == 0) {
        g_unlink(part_.c_str());
        return;
      }
      if (errno != EEXIST)
        return;
    }
  }

  void RemoveFolder() {
    if (folder_.empty())
      return;
    if (GDir* dir = g_dir_open(folder_.c_str(), 0, nullptr)) {
      while (const gchar* entry = g_dir_read_name(dir))
        g_unlink((folder_ + "/" + entry).c_str());
      g_dir_close(dir);
    }
    g_rmdir(folder_.c_str());
  }

  WebKitDownload* download_;
  GtkWindow* parent_;
  GtkWidget* dialog_ = nullptr;
  std::string target_;
  std::string folder_;
  std::string part_;
  bool replace_ = false;
  bool failed_ = false;
};

[[nodiscard]] bool IsAttachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (!headers)
    return false;
  char* raw = nullptr;
  if (!soup_message_headers_get_content_disposition(headers, &raw, nullptr))
    return false;
  const OwnedString disposition{raw};
  return disposition && g_ascii_strcasecmp(disposition.get(), "attachment") == 0;
}

}  // namespace

std::int64_t MonotonicMs() {
  return g_get_monotonic_time() / 1000;
}

PageGuard::PageGuard(GtkWidget* view) : view_(view) {
  g_object_set_data(G_OBJECT(view_), kGuardKey, this);
  WebKitWebContext* context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(view_));
  if (!g_object_get_data(G_OBJECT(context), kWatchedKey)) {
    g_object_set_data(G_OBJECT(context), kWatchedKey, GINT_TO_POINTER(1));
    g_signal_connect(context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
  }
  gtk_widget_add_events(view_, GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(OnGesture), this);
  g_signal_connect(view_, "key-press-event", G_CALLBACK(OnGesture), this);
  g_signal_connect(view_, "print", G_CALLBACK(OnPrint), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(OnScriptDialog), this);
}

PageGuard::~PageGuard() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_set_data(G_OBJECT(view_), kGuardKey, nullptr);
}

bool PageGuard::Visible() const {
  return gtk_widget_is_visible(view_);
}

void PageGuard::NavigationAction(WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_user_gesture(action) || !Visible())
    return;
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri)
    return;
  started_.push_back({uri, MonotonicMs()});
  if (started_.size() > kStartedKept)
    started_.pop_front();
}

bool PageGuard::StartedByPlayer(const std::string& uri, bool use_up) {
  const std::int64_t now = MonotonicMs();
  std::erase_if(started_, [&](const Started& s) { return now - s.AtMs > kStartedKeptMs; });
  const auto found = std::find_if(started_.rbegin(), started_.rend(),
                                  [&](const Started& s) { return s.Uri == uri; });
  if (found == started_.rend())
    return false;
  if (use_up)
    started_.erase(std::next(found).base());
  return true;
}

bool PageGuard::Response(WebKitPolicyDecision* decision) {
  auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
  if (webkit_response_policy_decision_is_mime_type_supported(response_decision) &&
      !IsAttachment(response)) {
    return false;
  }
  const gchar* uri =
      webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response_decision));
  if (Visible() && StartedByPlayer(uri ? uri : "", false)) {
    webkit_policy_decision_download(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return true;
}

bool PageGuard::OpenWindow() {
  return Popups().TryOpen(MonotonicMs());
}

void PageGuard::WindowClosed() {
  Popups().Closed();
}

void PageGuard::OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  Guarded([&] {
    WebKitWebView* view = webkit_download_get_web_view(download);
    auto* guard =
        view ? static_cast<PageGuard*>(g_object_get_data(G_OBJECT(view), kGuardKey)) : nullptr;
    const gchar* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (guard && guard->Visible() && guard->StartedByPlayer(uri ? uri : "", true)) {
      GtkWidget* top = gtk_widget_get_toplevel(guard->view_);
      SaveDownload::Start(download, GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr);
    } else {
      SaveDownload::Refuse(download);
    }
  });
}

gboolean PageGuard::OnGesture(GtkWidget*, GdkEvent* event, gpointer data) {
  if (!event->any.send_event)
    static_cast<PageGuard*>(data)->gestures_.Gesture(MonotonicMs());
  return FALSE;
}

gboolean PageGuard::OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
  auto* self = static_cast<PageGuard*>(data);
  const bool allowed = self->Visible() && self->gestures_.Take(MonotonicMs());
  return allowed ? FALSE : TRUE;
}

// A dialog in a window the player cannot see would hold its page, and with it every navigation
// the program makes there, for good.
gboolean PageGuard::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  if (static_cast<PageGuard*>(data)->Visible())
    return FALSE;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      break;
    default:
      break;
  }
  // Answered here and now: the engine ends the dialog when the handler returns.
  return TRUE;
}

}  // namespace tavrel::gtk
