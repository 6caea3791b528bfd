/*
 * Runs an HTTP server on a thread and GLib main context of its own, so a test can script the
 * answers and read back what was asked. libsoup hands the requests to Handle on that thread;
 * Answer records each one, picks its page and sends it at once, after a delay, in part or at
 * Release. Routes, held paths and recorded requests are shared with the test's threads under
 * mutex_. The held answers have no lock: only the server's thread touches them, and calls from
 * outside get there through OnServerThread, which waits for the loop to run them.
 */
#include "harness/FixtureServer.h"

#include <strings.h>
#include <unistd.h>

#include <stdexcept>

namespace tavrel::e2e {

// A repeated header answers with its first value; one sent empty gives an empty string, not
// nullopt.
std::optional<std::string> Request::Header(const std::string& name) const {
  for (const auto& [key, value] : Headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) {
      return value;
    }
  }
  return std::nullopt;
}

// The time counts from the steady clock's own start, so it only tells how far apart requests came.
std::ostream& operator<<(std::ostream& out, const Request& request) {
  out << request.Method << " " << request.Target << " at "
      << std::chrono::duration_cast<std::chrono::milliseconds>(request.Arrived.time_since_epoch())
             .count()
      << " ms";
  for (const char* name : {"Referer", "Sec-Fetch-Dest", "Content-Length"}) {
    if (const auto value = request.Header(name)) {
      out << ", " << name << ": " << *value;
    }
  }
  return out;
}

FixtureServer::FixtureServer(std::uint16_t port) {
  std::promise<std::string> started;
  auto result = started.get_future();
  thread_ = std::thread([this, port, &started] { Serve(port, started); });
  const std::string error = result.get();
  if (!error.empty()) {
    // The destructor does not run when a constructor throws, and destroying a thread that is still
    // joinable ends the process, so it is joined here.
    thread_.join();
    throw std::runtime_error(error);
  }
}

FixtureServer::~FixtureServer() {
  // Quitting from inside the loop means that it already runs; a quit sent before g_main_loop_run
  // would be lost and the join would never return.
  OnServerThread([this] {
    ReleaseHeld({});
    g_main_loop_quit(loop_);
  });
  thread_.join();
}

void FixtureServer::Serve(std::uint16_t port, std::promise<std::string>& started) {
  context_ = g_main_context_new();
  // libsoup attaches its sockets to the thread's default context when it starts to listen, so the
  // context must be pushed first.
  g_main_context_push_thread_default(context_);
  loop_ = g_main_loop_new(context_, FALSE);
  server_ = soup_server_new("server-header", "tavrel-e2e-fixture", nullptr);
  // A null path makes Handle answer for all paths; Answer does the choosing.
  soup_server_add_handler(server_, nullptr, &FixtureServer::Handle, this, nullptr);

  GError* error = nullptr;
  if (soup_server_listen_local(server_, port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    GSList* uris = soup_server_get_uris(server_);
    // The port really bound, which for port 0 is the one the system chose.
    port_ = uris != nullptr
                ? static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)))
                : port;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // Set after port_, so Port() is right once the constructor returns. Calls queued before the
    // loop starts wait in the context until it runs.
    started.set_value({});
    g_main_loop_run(loop_);
  } else {
    started.set_value("the fixture server cannot listen on 127.0.0.1:" + std::to_string(port) +
                      " (" + error->message +
                      "); the test catalogue is built for this port: free it, or configure "
                      "another one with -DTAVREL_E2E_PORT=...");
    g_error_free(error);
  }

  soup_server_disconnect(server_);
  g_object_unref(server_);
  g_main_loop_unref(loop_);
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

// Queues fn on the server's context and blocks until it has run, which keeps call, and whatever fn
// captures by reference, alive meanwhile. fn must not throw, as it runs below GLib's C code.
void FixtureServer::OnServerThread(const std::function<void()>& fn) {
  struct Call {
    const std::function<void()>* Fn;
    std::promise<void> Done;
  } call{&fn, {}};
  auto done = call.Done.get_future();
  g_main_context_invoke(
      context_,
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<Call*>(data);
        (*pending->Fn)();
        pending->Done.set_value();
        return G_SOURCE_REMOVE;
      },
      &call);
  done.get();
}

void FixtureServer::AddListener(int fd) {
  std::string failure;
  // A failure leaves the callback as text and is thrown only back on the caller's thread.
  OnServerThread([&] {
    GError* error = nullptr;
    GSocket* socket = g_socket_new_from_fd(fd, &error);
    if (socket == nullptr) {
      // Without a GSocket nobody owns fd yet, so it is closed by hand; otherwise the GSocket
      // closes it with its last reference.
      close(fd);
    } else {
      soup_server_listen_socket(server_, socket, static_cast<SoupServerListenOptions>(0), &error);
      g_object_unref(socket);
    }
    if (error != nullptr) {
      failure = std::string{"the fixture server cannot use the socket: "} + error->message;
      g_error_free(error);
    }
  });
  if (!failure.empty()) {
    throw std::runtime_error(failure);
  }
}

void FixtureServer::Route(const std::string& path, Page page) {
  const std::lock_guard lock{mutex_};
  routes_[path] = std::move(page);
}

void FixtureServer::RouteOthers(std::function<Page(const std::string& path)> make) {
  const std::lock_guard lock{mutex_};
  others_ = std::move(make);
}

void FixtureServer::Hold(const std::string& path) {
  const std::lock_guard lock{mutex_};
  held_paths_.insert(path);
}

void FixtureServer::Release(const std::string& path) {
  {
    const std::lock_guard lock{mutex_};
    // The path is freed before the held requests are answered. In the other order, a request
    // arriving between the two steps would be held with nothing left to release it.
    held_paths_.erase(path);
  }
  OnServerThread([this, &path] { ReleaseHeld(path); });
}

// Answers the matching requests in the order they arrived and keeps the rest in theirs. Each
// message gives up the reference taken when it was held.
void FixtureServer::ReleaseHeld(const std::string& path) {
  std::vector<Held> still;
  for (Held& held : held_) {
    if (!path.empty() && held.Path != path) {
      still.push_back(std::move(held));
      continue;
    }
    if (held.Partly) {
      // The rest starts where RespondInPart stopped: of a 10-byte body with 4 bytes sent, the last
      // 6 go out now, and completing the body ends the answer.
      const std::size_t sent = *held.Answer.SentBeforeRelease;
      SoupMessageBody* body = soup_server_message_get_response_body(held.Message);
      soup_message_body_append(body, SOUP_MEMORY_COPY, held.Answer.Body.data() + sent,
                               held.Answer.Body.size() - sent);
      soup_message_body_complete(body);
    } else {
      Respond(held.Message, held.Answer);
    }
    soup_server_message_unpause(held.Message);
    g_object_unref(held.Message);
  }
  held_ = std::move(still);
}

std::vector<Request> FixtureServer::Requests() const {
  const std::lock_guard lock{mutex_};
  return requests_;
}

std::optional<Request> FixtureServer::WaitForRequest(
    const std::function<bool(const Request&)>& matches, std::chrono::milliseconds timeout) const {
  std::optional<Request> found;
  const bool arrived = WaitFor(
      [&] {
        // matches runs with mutex_ held, so it must not call methods that lock it, such as
        // Requests. The lock is taken anew for each look, so the server can record requests in
        // between.
        const std::lock_guard lock{mutex_};
        for (const Request& request : requests_) {
          if (matches(request)) {
            found = request;
            return true;
          }
        }
        return false;
      },
      timeout);
  return arrived ? found : std::nullopt;
}

void FixtureServer::Handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                           gpointer self) {
  // Nothing may unwind into libsoup; a failure here shows as a missing request or a 500 page.
  try {
    static_cast<FixtureServer*>(self)->Answer(message);
  } catch (...) {
    soup_server_message_set_status(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, nullptr);
  }
}

void FixtureServer::Answer(SoupServerMessage* message) {
  Request request;
  request.Arrived = std::chrono::steady_clock::now();
  request.Method = soup_server_message_get_method(message);
  GUri* uri = soup_server_message_get_uri(message);
  request.Target = g_uri_get_path(uri);
  // A null query means there was no "?"; an empty one keeps it, so "/a?" stays "/a?".
  if (const char* query = g_uri_get_query(uri); query != nullptr) {
    request.Target += std::string{"?"} + query;
  }
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    request.Headers.emplace_back(name, value);
  }
  GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
  // An empty body can come as a null pointer, which a string must not be assigned from.
  request.Body.assign(data != nullptr ? data : "", size);
  g_bytes_unref(body);

  Page page{"<!DOCTYPE html><title>Not here</title>", "text/html; charset=utf-8", 404};
  const std::string path = request.Path();
  bool hold = false;
  {
    const std::lock_guard lock{mutex_};
    if (const auto route = routes_.find(path); route != routes_.end()) {
      page = route->second;
    } else if (others_) {
      // The maker runs on the server's thread with mutex_ held, so it must not call Route, Hold or
      // Requests.
      page = others_(path);
    }
    // Read under the same lock as the route. If Release frees the path just after this, its
    // ReleaseHeld still runs after this method has stored the message, as both need the server's
    // thread.
    hold = held_paths_.count(path) > 0;
    requests_.push_back(std::move(request));
  }
  AnnounceChange();

  // The first case that fits wins: an answer in part, which needs no Hold, then a held path, then
  // a delay. A SentBeforeRelease of 0 sends just the headers; one that covers the whole body is
  // ignored.
  if (page.SentBeforeRelease && *page.SentBeforeRelease < page.Body.size()) {
    RespondInPart(message, path, std::move(page));
    return;
  }
  if (hold) {
    // Without the pause libsoup would send the answer when the handler returns; the reference
    // keeps the message alive until ReleaseHeld.
    soup_server_message_pause(message);
    held_.push_back({path, std::move(page), SOUP_SERVER_MESSAGE(g_object_ref(message))});
    return;
  }
  if (page.Delay > std::chrono::milliseconds{0}) {
    RespondLater(message, std::move(page));
    return;
  }
  Respond(message, page);
}

// Uses a timer on the server's context rather than a sleep, so other requests are answered during
// the delay.
void FixtureServer::RespondLater(SoupServerMessage* message, Page page) {
  struct Later {
    SoupServerMessage* Message;  // paused, referenced
    Page Answer;
  };
  soup_server_message_pause(message);
  GSource* timer = g_timeout_source_new(static_cast<guint>(page.Delay.count()));
  g_source_set_callback(
      timer,
      [](gpointer data) -> gboolean {
        auto* later = static_cast<Later*>(data);
        Respond(later->Message, later->Answer);
        soup_server_message_unpause(later->Message);
        return G_SOURCE_REMOVE;
      },
      new Later{SOUP_SERVER_MESSAGE(g_object_ref(message)), std::move(page)},
      [](gpointer data) {
        // Runs when the timer is destroyed, whether it fired or not, so the message's reference is
        // given back either way.
        auto* later = static_cast<Later*>(data);
        g_object_unref(later->Message);
        delete later;
      });
  g_source_attach(timer, context_);
  g_source_unref(timer);
}

void FixtureServer::RespondInPart(SoupServerMessage* message, const std::string& path, Page page) {
  soup_server_message_set_status(message, page.Status, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_set_content_type(headers, page.ContentType.c_str(), nullptr);
  for (const auto& [name, value] : page.Headers) {
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  // Announces the whole length although only a part follows, so the client knows that more is to
  // come. Set after the page's own headers, it wins over a length among them.
  soup_message_headers_set_content_length(headers, static_cast<goffset>(page.Body.size()));
  soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY,
                           page.Body.data(), *page.SentBeforeRelease);
  held_.push_back({path, std::move(page), SOUP_SERVER_MESSAGE(g_object_ref(message)), true});
}

void FixtureServer::Respond(SoupServerMessage* message, const Page& page) {
  soup_server_message_set_status(message, page.Status, nullptr);
  soup_server_message_set_response(message, page.ContentType.c_str(), SOUP_MEMORY_COPY,
                                   page.Body.data(), page.Body.size());
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  // These come last and replace, so a Content-Type here wins over page.ContentType, and of several
  // headers with one name only the last is sent.
  for (const auto& [name, value] : page.Headers) {
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
}

}  // namespace tavrel::e2e
