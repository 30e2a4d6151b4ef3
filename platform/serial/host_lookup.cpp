// The bounded host lookup; the system's resolver itself is in posix_host_lookup.cpp and
// win32_host_lookup.cpp.
#include "platform/serial/host_lookup.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace zelvo::platform {
namespace {

// What the helper thread and the caller share; whichever ends last frees it.
struct Pending {
  std::mutex mutex;
  std::condition_variable finished;
  // done is what the caller waits on; the thread sets it under the mutex only after err, addresses
  // and why are filled.
  bool done = false;
  int err = 0;
  std::vector<ResolvedAddress> addresses;
  std::string why;
};

}  // namespace

HostLookup LookupHost(const std::string& host, int ms, Resolver resolver) {
  HostLookup lookup;
  if (!resolver) {
    // An address needs no resolver at all.
    if (SystemResolve(host, true, lookup.addresses, lookup.why) == 0) {
      lookup.status = HostLookup::Status::kFound;
      return lookup;
    }
    // The numeric attempt may have left partial results or error words; both are cleared before
    // the name lookup.
    lookup.addresses.clear();
    lookup.why.clear();
    resolver = [](const std::string& name, std::vector<ResolvedAddress>& found, std::string& why) {
      return SystemResolve(name, false, found, why);
    };
  }
  // Shared ownership lets the caller return on a timeout while the detached thread still writes
  // its late answer into memory that stays alive.
  auto pending = std::make_shared<Pending>();
  try {
    // host and resolver are captured by copy, since the caller's own may be gone before the thread
    // finishes.
    std::thread([pending, host, resolver] {
      std::vector<ResolvedAddress> found;
      std::string why;
      int err = resolver(host, found, why);
      std::lock_guard<std::mutex> lock(pending->mutex);
      pending->err = err;
      pending->addresses = std::move(found);
      pending->why = std::move(why);
      pending->done = true;
      pending->finished.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    // status stays kUnknown: no lookup took place.
    lookup.why = std::string("no thread for the name lookup: ") + e.what();
    return lookup;
  }
  std::unique_lock<std::mutex> lock(pending->mutex);
  // A negative ms waits 0, only checking whether the answer is already there; the predicate also
  // covers spurious wakeups.
  if (!pending->finished.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms),
                                  [&] { return pending->done; })) {
    lookup.status = HostLookup::Status::kTimedOut;
    lookup.why = "no answer from the name resolver within " + std::to_string(ms) + " ms";
    return lookup;
  }
  // A resolver error keeps status kUnknown and passes on the resolver's words.
  if (pending->err != 0) {
    lookup.why = pending->why;
    return lookup;
  }
  lookup.status = HostLookup::Status::kFound;
  // Moving out under the lock is sound: done is true, so the thread writes nothing more.
  lookup.addresses = std::move(pending->addresses);
  return lookup;
}

}  // namespace zelvo::platform
