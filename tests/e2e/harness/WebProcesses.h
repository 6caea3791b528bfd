// The engine's helper processes of a running program, found from the outside through /proc. A
// confined web process is started by bubblewrap, so it is a descendant of the program, not a child.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tavrel::e2e {

// The web processes (WebKitWebProcess) below program.
[[nodiscard]] std::vector<pid_t> WebProcessesOf(pid_t program);
// The engine's processes of that name below program ("WebKitNetworkProcess", say).
[[nodiscard]] std::vector<pid_t> EngineProcessesOf(pid_t program, const std::string& name);

// A file's whole content; empty when it cannot be read.
[[nodiscard]] std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace tavrel::e2e
