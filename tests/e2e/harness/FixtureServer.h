// The project's own web server for the end-to-end tests: it serves the channel pages the test
// catalogue points at and records every request, so a test sees what reached "the partner".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <libsoup/soup.h>

#include "harness/WaitFor.h"

namespace tavrel::e2e {

struct Request {
  std::string Method;
  std::string Target;  // path, and "?" and the query as sent when there is one
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  std::chrono::steady_clock::time_point Arrived{};

  [[nodiscard]] std::string Path() const { return Target.substr(0, Target.find('?')); }
  // The first header of that name, compared without regard to case.
  [[nodiscard]] std::optional<std::string> Header(const std::string& name) const;
};

// Method, target and the headers that tell who asked, for a failure to show.
std::ostream& operator<<(std::ostream& out, const Request& request);

struct Page {
  std::string Body;
  std::string ContentType = "text/html; charset=utf-8";
  unsigned Status = 200;
  std::vector<std::pair<std::string, std::string>> Headers{};  // sent besides the content type
  std::chrono::milliseconds Delay{0};  // answered this long after the request arrived
  // With a value: the status, the headers (with the whole length) and this many bytes of the
  // body go out at once, the rest at Release of the path, as a long download arrives.
  std::optional<std::size_t> SentBeforeRelease{};
};

class FixtureServer {
 public:
  // Listens on 127.0.0.1:port, or on a free port for 0; throws std::runtime_error saying why
  // when it cannot.
  explicit FixtureServer(std::uint16_t port);
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  // Serves page for every request whose path (without the query) is path; any other path gets
  // a 404 page, or the page of RouteOthers. Requests are recorded either way.
  void Route(const std::string& path, Page page);
  // Serves make(path) for every path that has no route of its own.
  void RouteOthers(std::function<Page(const std::string& path)> make);

  // The port it listens on.
  [[nodiscard]] std::uint16_t Port() const { return port_; }

  // Requests for path are recorded when they arrive but answered only at Release(path), as a
  // slow partner answers; the server answers whatever it still holds when it ends.
  void Hold(const std::string& path);
  void Release(const std::string& path);

  // Also accepts connections on a socket that listens already (made in another network
  // namespace); the server owns it from now on. Throws when the server cannot use it.
  void AddListener(int fd);

  [[nodiscard]] std::vector<Request> Requests() const;

  // The first recorded request that matches, once one has arrived within timeout.
  [[nodiscard]] std::optional<Request> WaitForRequest(
      const std::function<bool(const Request&)>& matches,
      std::chrono::milliseconds timeout = kPatience) const;

 private:
  void Serve(std::uint16_t port, std::promise<std::string>& started);
  static void Handle(SoupServer* server, SoupServerMessage* message, const char* path,
                     GHashTable* query, gpointer self);
  void Answer(SoupServerMessage* message);
  static void Respond(SoupServerMessage* message, const Page& page);
  // Answers the held requests for path, or all of them when path is empty; on the server's thread.
  void ReleaseHeld(const std::string& path);
  // Runs fn on the server's thread and waits for it.
  void OnServerThread(const std::function<void()>& fn);
  // Answers a paused request after page.Delay; on the server's thread.
  void RespondLater(SoupServerMessage* message, Page page);

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  SoupServer* server_ = nullptr;
  std::thread thread_;
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  std::map<std::string, Page> routes_;              // guarded by mutex_
  std::function<Page(const std::string&)> others_;  // guarded by mutex_
  std::vector<Request> requests_;                   // guarded by mutex_
  std::set<std::string> held_paths_;                // guarded by mutex_
  struct Held {
    std::string Path;
    Page Answer;
    SoupServerMessage* Message;  // paused, or partly answered; referenced
    bool Partly = false;
  };
  // Answers the start of page now and keeps the message for the rest; on the server's thread.
  void RespondInPart(SoupServerMessage* message, const std::string& path, Page page);
  std::vector<Held> held_;  // server's thread only
};

}  // namespace tavrel::e2e
