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
// The web process below program started last (the game's, after a hand-off); 0 without any.
[[nodiscard]] pid_t YoungestWebProcessOf(pid_t program);
// Whether a confined web process has told the engine its process id, through the socket its last
// argument names, which it closes then, early in its start. Killed before that, it takes the
// engine's process down with it: WebKitGTK ends the program ("readPIDFromPeer: Unexpected short
// read from PID socket"), whatever the program does. False for a process that is gone.
[[nodiscard]] bool ToldItsProcessId(pid_t web);
// The engine's processes of that name below program ("WebKitNetworkProcess", say).
[[nodiscard]] std::vector<pid_t> EngineProcessesOf(pid_t program, const std::string& name);

// How many threads of the process have that name (the kernel's first 15 bytes of it); 0 for a
// process that is gone.
[[nodiscard]] int ThreadsNamed(pid_t process, const std::string& name);

// A file's whole content; empty when it cannot be read.
[[nodiscard]] std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace tavrel::e2e
