/*
 * Windows side of ChildProcesses. Start gives each child two pipes and starts two reader threads,
 * one per pipe. Each thread blocks in State::Read and pushes every chunk, then one end record,
 * into a queue shared under the mutex. Next waits on the condition variable for that queue.
 * `open_streams` rises by two at each Start and falls only when Next hands out an end record, so
 * Next returns false only after every end has been delivered. The destructor first waits for every
 * process and then joins its readers, and only after that is State destroyed.
 */
#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/system/child_processes.h"
#include "platform/system/win32_error_text.h"

namespace zelvo::platform {
namespace {

// One argument as the C runtime of the child splits its command line back: quoted when it holds
// a blank or a quote or is empty, with the backslashes before a quote (and before the closing
// quote) doubled.
std::string QuoteArgument(const std::string& arg) {
  // A non-empty argument without blanks or quotes passes unchanged.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      // Backslashes are held back because how many to write depends on what follows. For a\"b, the
      // one backslash before the quote becomes three, giving "a\\\"b".
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

}  // namespace

struct ChildProcesses::State {
  struct Child {
    HANDLE process = nullptr;
    std::thread readers[2];
  };
  std::vector<Child> children;

  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<Output> queue;
  // Guarded by `mutex`; counts the streams whose end record Next has not yet returned.
  size_t open_streams = 0;

  // Reads one pipe until its writer is gone; every piece and the end go into the queue.
  void Read(size_t child, Stream stream, HANDLE pipe) {
    char buffer[4096];
    for (;;) {
      DWORD got = 0;
      // Once every writer of the pipe has closed, ReadFile fails; any failure is taken as the end
      // of the stream.
      bool ok = ReadFile(pipe, buffer, sizeof buffer, &got, nullptr);
      Output output;
      output.child = child;
      output.stream = stream;
      if (ok && got > 0) {
        output.bytes.assign(buffer, got);
      } else if (ok) {
        // A successful read of zero bytes has nothing to queue.
        continue;
      } else {
        output.ended = true;
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(std::move(output));
      }
      arrived.notify_one();
      if (!ok) break;
    }
    // Each reader owns its read handle and closes it after queueing the end.
    CloseHandle(pipe);
  }
};

ChildProcesses::ChildProcesses() : state_(std::make_unique<State>()) {}

ChildProcesses::~ChildProcesses() {
  for (State::Child& child : state_->children) {
    if (child.process != nullptr) {
      WaitForSingleObject(child.process, INFINITE);
      CloseHandle(child.process);
    }
    for (std::thread& reader : child.readers) {
      if (reader.joinable()) reader.join();
    }
  }
}

long ChildProcesses::Start(const std::string& program, const std::vector<std::string>& args,
                           std::string& error) {
  // CreatePipe makes both ends inheritable; the read ends are then made non-inheritable just
  // below.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_ends[2] = {nullptr, nullptr};
  HANDLE write_ends[2] = {nullptr, nullptr};
  auto close_all = [&] {
    for (HANDLE& h : read_ends) {
      if (h != nullptr) CloseHandle(h);
      h = nullptr;
    }
    for (HANDLE& h : write_ends) {
      if (h != nullptr) CloseHandle(h);
      h = nullptr;
    }
  };
  for (int s : {kStdout, kStderr}) {
    // Only the child's ends are inherited.
    if (!CreatePipe(&read_ends[s], &write_ends[s], &inherit, 0) ||
        !SetHandleInformation(read_ends[s], HANDLE_FLAG_INHERIT, 0)) {
      error = "cannot make a pipe: " + Win32ErrorText(GetLastError());
      close_all();
      return -1;
    }
  }
  // NUL is opened inheritable so the child can use it as standard input. If the open fails,
  // INVALID_HANDLE_VALUE is passed to the child as is.
  HANDLE null_input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  OPEN_EXISTING, 0, nullptr);

  // The quoted program path becomes argv[0] on the child's command line.
  std::string command_line = QuoteArgument(program);
  for (const std::string& arg : args) command_line += " " + QuoteArgument(arg);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_input;
  startup.hStdOutput = write_ends[kStdout];
  startup.hStdError = write_ends[kStderr];
  PROCESS_INFORMATION info{};
  // bInheritHandles must be TRUE for the three standard handles to reach the child.
  bool started = CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                                nullptr, nullptr, &startup, &info);
  // The error is saved before the CloseHandle calls below can overwrite it.
  DWORD start_error = GetLastError();
  if (null_input != INVALID_HANDLE_VALUE) CloseHandle(null_input);
  // The parent keeps the read ends only: a stream ends when the child's last writer is gone.
  for (HANDLE& h : write_ends) {
    CloseHandle(h);
    h = nullptr;
  }
  if (!started) {
    error = "cannot start " + program + ": " + Win32ErrorText(start_error);
    close_all();
    return -1;
  }
  // Only the process handle is kept; the thread handle is not needed.
  CloseHandle(info.hThread);

  const size_t number = state_->children.size();
  // Adding a Child may move the existing ones, so the reference is taken after emplace_back.
  state_->children.emplace_back();
  State::Child& child = state_->children.back();
  child.process = info.hProcess;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // The count rises before the readers start, so Next cannot see zero open streams before this
    // child's end records arrive.
    state_->open_streams += 2;
  }
  for (int s : {kStdout, kStderr}) {
    HANDLE pipe = read_ends[s];
    read_ends[s] = nullptr;
    // The thread runs Read on the State object, which outlives it because the destructor joins
    // every reader before State goes away.
    child.readers[s] =
        std::thread(&State::Read, state_.get(), number, static_cast<Stream>(s), pipe);
  }
  return static_cast<long>(number);
}

void ChildProcesses::WhenInterrupted(std::function<bool()>) {
  // The children share this console: its Ctrl-C reaches each of them directly.
}

bool ChildProcesses::Next(Output& output) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // The predicate guards against spurious wakeups.
  state_->arrived.wait(lock, [&] { return !state_->queue.empty() || state_->open_streams == 0; });
  if (state_->queue.empty()) return false;
  output = std::move(state_->queue.front());
  state_->queue.pop_front();
  // The counter is lowered here rather than in the reader, so Next returns false only after it has
  // handed out every end record.
  if (output.ended) --state_->open_streams;
  return true;
}

ChildProcesses::Ending ChildProcesses::Wait(size_t child) {
  Ending ending;
  State::Child& c = state_->children[child];
  if (c.process == nullptr) return ending;
  // If GetExitCodeProcess fails, the default Ending is returned: exited false, code -1. `signal`
  // stays 0 on Windows.
  WaitForSingleObject(c.process, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(c.process, &code)) {
    ending.exited = true;
    // Exit codes at or above 0x80000000 come out negative.
    ending.code = static_cast<int>(code);
  }
  CloseHandle(c.process);
  // Nulling the handle makes a later Wait return the default Ending and keeps the destructor from
  // waiting again.
  c.process = nullptr;
  return ending;
}

}  // namespace zelvo::platform
