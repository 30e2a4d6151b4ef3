#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelvo::platform {

// Programs started by this one, each with its standard input on the null device and its standard
// output and error on pipes that this process reads; what they write is followed as it comes,
// from all of them at once. posix_child_processes.cpp (posix_spawn, poll) and
// win32_child_processes.cpp (CreateProcessA, a reader thread per pipe).
class ChildProcesses {
 public:
  enum Stream { kStdout = 0, kStderr = 1 };

  // How a child ended.
  struct Ending {
    bool exited = false;  // it returned from main or called exit: `code` holds its status
    int code = -1;
    int signal = 0;  // POSIX: the signal that ended it, when it did not exit
  };

  // Bytes a child wrote on one of its streams, or the end of that stream (`ended`, no bytes).
  struct Output {
    size_t child = 0;
    Stream stream = kStdout;
    std::string bytes;
    bool ended = false;
  };

  ChildProcesses();
  // Children still running are waited for.
  ~ChildProcesses();
  ChildProcesses(const ChildProcesses&) = delete;
  ChildProcesses& operator=(const ChildProcesses&) = delete;

  // Starts `program` (a path) with `args` (the program's name not included). Returns its number,
  // counted from 0 in the order of starting, or -1 with `error` set to what went wrong.
  long Start(const std::string& program, const std::vector<std::string>& args, std::string& error);

  // While Next waits, `interrupted` is asked now and then (and at once when a signal arrives);
  // the first time it answers true, every child still running is told to stop (POSIX: SIGTERM,
  // which they handle as Ctrl-C; on Windows the console's Ctrl-C has reached them already).
  void WhenInterrupted(std::function<bool()> interrupted);

  // Waits for the next output of any child. False once every stream of every child has ended.
  bool Next(Output& output);

  // Waits for the child, whose streams have both ended, to end, and tells how it did.
  Ending Wait(size_t child);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zelvo::platform
