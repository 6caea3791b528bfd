#include "gtk/GtkPageGuard.h"
#include "gtk/GLibHandles.h"

#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "gtk/GtkCommon.h"
#include "gtk/GtkFiles.h"
#include "platform/SavedFiles.h"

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

// The engine writes a download under its destination's name with this added, and renames it when
// it is complete: a name must leave room for it.
constexpr std::string_view kEngineTemporarySuffix = ".wkdownload";
constexpr std::size_t kMaxDestinationBytes = kMaxFileNameBytes - kEngineTemporarySuffix.size();

// Text the toolkit can show: a file name need not be valid UTF-8.
[[nodiscard]] std::string Showable(const std::string& text) {
  const OwnedString valid{g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()))};
  return valid.get();
}

// Tells the player, in a window of its own over the one the download came from, and in one line
// on the error output.
void ShowNotice(GtkWindow* parent, const DownloadNotice& notice) {
  const std::string title = Showable(notice.Title);
  const std::string text = Showable(notice.Text);
  std::fprintf(stderr, "tavrel: %s: %s\n", title.c_str(), text.c_str());
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                             GTK_BUTTONS_CLOSE, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_role(GTK_WINDOW(dialog), "DownloadNotice");
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

// One download the player agreed to: the save dialog, then the transfer into a folder of its
// own beside the chosen file, then the move into place. The engine deletes a destination it
// could not finish, so it never writes to the chosen name itself. Finished data is never
// removed: a download that cannot be put in place stays where it arrived, and the player is told
// where.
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
    g_signal_handlers_disconnect_by_data(download_.get(), this);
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
      const std::string name = SafeDownloadName(suggested ? suggested : "", kMaxDestinationBytes);
      self->name_ = name;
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
      webkit_download_cancel(self->download_.get());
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
    if (target.empty()) {
      webkit_download_cancel(self->download_.get());
      return;
    }
    if (const auto problem = self->Prepare(target)) {
      Guarded(
          [&] { ShowNotice(self->parent_, NotSavedNotice(self->name_, *problem, self->detail_)); });
      // Last: the engine may end the download, and with it this object, at once.
      webkit_download_cancel(self->download_.get());
      return;
    }
    const OwnedString uri{g_filename_to_uri(self->part_.c_str(), nullptr, nullptr)};
    webkit_download_set_allow_overwrite(self->download_.get(), FALSE);
    webkit_download_set_destination(self->download_.get(), uri.get());
  }

  // A fresh folder beside the target holds the file while it arrives; why not, when it cannot.
  std::optional<DownloadProblem> Prepare(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos || slash + 1 == target.size())
      return DownloadProblem::Other;
    name_ = target.substr(slash + 1);
    if (name_.size() > kMaxFileNameBytes)
      return DownloadProblem::NameTooLong;
    // First: the player's word to replace covers only a file that was there when they gave it,
    // not one that appears once our folder does.
    replace_ = g_file_test(target.c_str(), G_FILE_TEST_EXISTS);
    std::string folder = target.substr(0, slash + 1) + ".tavrel-download-XXXXXX";
    if (!g_mkdtemp(folder.data())) {
      detail_ = g_strerror(errno);
      return ProblemOf(errno);
    }
    directory_ = target.substr(0, slash + 1);
    folder_ = folder;
    part_ = folder + "/" + FitFileName(name_, kMaxDestinationBytes);
    return std::nullopt;
  }

  static void OnFailed(WebKitDownload*, GError* error, gpointer data) {
    auto* self = static_cast<SaveDownload*>(data);
    self->failed_ = true;
    if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
      self->failure_ = error ? error->message : "";
  }

  static void OnFinished(WebKitDownload*, gpointer data) {
    auto* self = static_cast<SaveDownload*>(data);
    Guarded([&] {
      if (self->failed_) {
        self->RemoveUnfinished();
      } else if (!self->part_.empty()) {
        self->MoveIntoPlace();
      }
    });
    delete self;
  }

  void MoveIntoPlace() {
    DownloadPlacement placement{name_, replace_};
    int error = 0;
    for (DownloadPlacement::Step step = placement.First();;) {
      const std::string path = directory_ + step.Name;
      const MoveResult moved = step.What == DownloadPlacement::Action::Replace
                                   ? MoveReplacing(part_, path)
                                   : MoveWithoutReplacing(part_, path);
      error = moved.Error;
      step = placement.After(moved.Outcome);
      if (step.What == DownloadPlacement::Action::Done) {
        // Empty now; a copy left behind keeps it, which costs room and nothing else.
        g_rmdir(folder_.c_str());
        return;
      }
      if (step.What == DownloadPlacement::Action::Keep)
        break;
    }
    const DownloadProblem problem =
        placement.NamesRanOut() ? DownloadProblem::NamesTaken : ProblemOf(error);
    ShowNotice(parent_, KeptNotice(name_, Showable(part_), problem, g_strerror(error)));
  }

  // A download that failed or was cancelled: what the engine may have left of it, and the folder.
  void RemoveUnfinished() {
    if (!failure_.empty())
      ShowNotice(parent_, NotSavedNotice(name_, FailureProblem(), failure_));
    if (folder_.empty())
      return;
    g_unlink(part_.c_str());
    g_unlink((part_ + std::string{kEngineTemporarySuffix}).c_str());
    g_rmdir(folder_.c_str());
  }

  // The engine tells why only in words, those of the system's error.
  [[nodiscard]] DownloadProblem FailureProblem() const {
    for (const int error : {ENOSPC, EDQUOT, EROFS, EACCES, EPERM, ENAMETOOLONG}) {
      if (failure_.find(g_strerror(error)) != std::string::npos)
        return ProblemOf(error);
    }
    return DownloadProblem::Other;
  }

  const ObjectPtr<WebKitDownload> download_;
  GtkWindow* parent_;
  GtkWidget* dialog_ = nullptr;
  std::string name_;       // the file name the player chose
  std::string detail_;     // why the download could not start, in the system's words
  std::string directory_;  // the chosen folder, with its final slash
  std::string folder_;     // our folder in it, where the file arrives
  std::string part_;       // the file there
  bool replace_ = false;
  bool failed_ = false;
  std::string failure_;  // the engine's words for a failure other than a cancel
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
