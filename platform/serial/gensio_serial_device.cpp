#include "platform/serial/network_serial_device.h"

#include <gensio/gensio.h>
#include <gensio/gensio_addr.h>
#include <gensio/gensio_err.h>
#include <gensio/gensio_os_funcs_public.h>
#include <gensio/gensio_time.h>
#include <gensio/sergensio.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/serial/certificate_host.h"
#include "platform/serial/host_lookup.h"
#include "platform/serial/network_port_name.h"
#include "platform/serial/sigpipe_guard.h"
#include "platform/serial/trusted_authorities.h"
#include "platform/system/tick_clock.h"

namespace zelvo::platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long the server may take to be found and connected, to finish TLS, to finish the telnet
// negotiation, and to answer a line setting. Loopback answers in well under a millisecond; a
// distant server gets ample time.
constexpr int kConnectBoundMs = 3000;
constexpr int kControlBoundMs = 1000;
// How long a purge keeps taking in what arrives, so that a server that never stops sending
// cannot hold it.
constexpr int kPurgeBoundMs = 110;
// Received bytes not yet read. When this much is held, the connection stops reading, so that
// TCP holds the server back instead of memory filling up.
constexpr size_t kInputCap = 64 * 1024;
// What ser2net answers a second connection to a port that already has one.
constexpr char kServerBusyText[] = "in use";

Clock::time_point After(int ms) {
  return Clock::now() + std::chrono::milliseconds(ms);
}

int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The library's operating-system layer: one per process, made at the first network open.
gensio_os_funcs* OsFuncs() {
  static gensio_os_funcs* funcs = [] {
    gensio_os_funcs* made = nullptr;
    return gensio_default_os_hnd(0, &made) == 0 ? made : nullptr;
  }();
  return funcs;
}

struct Link;

// What the library calls back carries no pointer of ours: it carries a key, which names a live
// link here until that link is destroyed. The library may report to a connection long after we
// have given it up (a close that does not finish while the server reads nothing; a line-setting
// request that the telnet layer times out seconds later); such a report finds no link and is
// dropped.
class Keys {
 public:
  static void* Add(Link* link) {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    uintptr_t key = ++Next();
    Table()[key] = link;
    return reinterpret_cast<void*>(key);
  }
  static void Remove(void* key) {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    Table().erase(reinterpret_cast<uintptr_t>(key));
  }
  // Runs `report(link)` with the key's link, if it still lives; false when it does not.
  template <typename Report>
  static bool With(void* key, Report report) {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    auto found = Table().find(reinterpret_cast<uintptr_t>(key));
    if (found == Table().end()) return false;
    report(*found->second);
    return true;
  }

 private:
  static std::recursive_mutex& Mutex() {
    static std::recursive_mutex mutex;
    return mutex;
  }
  static std::unordered_map<uintptr_t, Link*>& Table() {
    static std::unordered_map<uintptr_t, Link*> table;
    return table;
  }
  static uintptr_t& Next() {
    static uintptr_t next = 0;
    return next;
  }
};

// The outcome of one asynchronous operation of the library (an open, a close, a line setting).
struct Outcome {
  bool done = false;
  int err = 0;
  unsigned value = 0;
};

// What the library reports about one connection, gathered for the blocking calls below: the
// bytes received and not yet taken, whether the connection takes more output, whether it has
// ended, and the outcome of every operation it has started. Every wait runs the library's event
// loop through the one waiter and checks its own deadline after each wake.
struct Link {
  explicit Link(gensio_os_funcs* funcs)
      : o(funcs), waiter(gensio_os_funcs_alloc_waiter(funcs)), key(Keys::Add(this)) {}
  ~Link() {
    Keys::Remove(key);
    for (auto& [op, outcome] : operations) Keys::Remove(op);
    if (waiter != nullptr) gensio_os_funcs_free_waiter(o, waiter);
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Runs the event loop until `ready()` holds or `deadline` has passed; ready() at the end.
  template <typename Ready>
  bool WaitUntil(Ready ready, Clock::time_point deadline) {
    while (!ready()) {
      auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return ready();
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      gensio_time t;
      t.secs = ns / 1000000000;
      t.nsecs = static_cast<int32_t>(ns % 1000000000);
      int err = gensio_os_funcs_wait(o, waiter, 1, &t);
      if (err != 0 && err != GE_INTERRUPTED && err != GE_TIMEDOUT) return ready();
    }
    return true;
  }
  void Wake() { gensio_os_funcs_wake(o, waiter); }

  // A new operation: the key to hand the library with it.
  void* Start() {
    void* op = Keys::Add(this);
    operations[op] = Outcome{};
    return op;
  }
  // The operation's outcome; it is forgotten once done (a pending one stays until the link goes:
  // the library may still report it).
  Outcome Finish(void* op) {
    Outcome outcome = operations[op];
    if (outcome.done) {
      operations.erase(op);
      Keys::Remove(op);
    }
    return outcome;
  }
  void Forget(void* op) {
    operations.erase(op);
    Keys::Remove(op);
  }
  // Runs the event loop until the operation is done or `deadline` has passed.
  Outcome Await(void* op, Clock::time_point deadline) {
    WaitUntil([&] { return operations[op].done || read_error != 0; }, deadline);
    return Finish(op);
  }

  // Reading is on unless the input holds its cap.
  void ResumeReading() {
    if (!reading && io != nullptr && read_error == 0 && input.size() < kInputCap / 2) {
      reading = true;
      gensio_set_read_callback_enable(io, true);
    }
  }

  gensio_os_funcs* o;
  gensio_waiter* waiter;
  void* key;
  gensio* io = nullptr;  // the top of the stack
  std::deque<uint8_t> input;
  uint64_t received = 0;  // bytes taken in, all told
  bool reading = false;
  int read_error = 0;  // the connection has ended (the server closed it, or it broke)
  bool write_ready = false;
  std::map<void*, Outcome> operations;
};

void Report(void* op, int err, unsigned value) {
  Keys::With(op, [&](Link& link) {
    auto found = link.operations.find(op);
    if (found == link.operations.end()) return;
    found->second = Outcome{true, err, value};
    link.Wake();
  });
}

void OpenDone(gensio*, int err, void* op) {
  Report(op, err, 0);
}
void CloseDone(gensio*, void* op) {
  Report(op, 0, 0);
}
void LineDone(sergensio*, int err, unsigned int value, void* op) {
  Report(op, err, value);
}

int LinkEvent(gensio* io, void* key, int event, int err, unsigned char* buf, gensiods* buflen,
              const char* const*) {
  if (event != GENSIO_EVENT_READ && event != GENSIO_EVENT_WRITE_READY) return GE_NOTSUP;
  bool live = Keys::With(key, [&](Link& link) {
    if (event == GENSIO_EVENT_WRITE_READY) {
      link.write_ready = true;
      gensio_set_write_callback_enable(io, false);
    } else if (err != 0) {
      link.read_error = err;
      link.reading = false;
      gensio_set_read_callback_enable(io, false);
    } else if (buf != nullptr && buflen != nullptr) {
      // Take what fits under the cap; the library keeps the rest until reading resumes.
      size_t taken = std::min<size_t>(*buflen, kInputCap - std::min(kInputCap, link.input.size()));
      link.input.insert(link.input.end(), buf, buf + taken);
      link.received += taken;
      *buflen = taken;
      if (link.input.size() >= kInputCap) {
        link.reading = false;
        gensio_set_read_callback_enable(io, false);
      }
    }
    link.Wake();
  });
  if (!live) {
    // A connection given up: nothing more of it is wanted.
    if (event == GENSIO_EVENT_READ) gensio_set_read_callback_enable(io, false);
    if (event == GENSIO_EVENT_WRITE_READY) gensio_set_write_callback_enable(io, false);
  }
  return 0;
}

using SetLine = int (*)(sergensio*, unsigned int, sergensio_done, void*);

// Asks the server for a line setting within `ms`: 0 with what it confirms in `confirmed`, or an
// error (GE_TIMEDOUT: no answer in time).
int SetLineWithin(Link& link, SetLine set, unsigned value, unsigned& confirmed, int ms) {
  sergensio* serial = gensio_to_sergensio(link.io);
  if (serial == nullptr) return GE_NOTSUP;
  if (link.read_error != 0) return link.read_error;
  void* op = link.Start();
  if (int err = set(serial, value, LineDone, op); err != 0) {
    link.Forget(op);
    return err;
  }
  Outcome outcome = link.Await(op, After(ms));
  if (!outcome.done) return link.read_error != 0 ? link.read_error : GE_TIMEDOUT;
  confirmed = outcome.value;
  return outcome.err;
}

// Opens `io` (its children already open when `nochild`) by `deadline`; GE_TIMEDOUT when it
// has not opened by then (the connection's destruction ends it).
int OpenBy(Link& link, gensio* io, bool nochild, Clock::time_point deadline) {
  void* op = link.Start();
  int err = nochild ? gensio_open_nochild(io, OpenDone, op) : gensio_open(io, OpenDone, op);
  if (err != 0) {
    link.Forget(op);
    return err;
  }
  // The open's own outcome only: an ended connection shows in it.
  link.WaitUntil([&] { return link.operations[op].done; }, deadline);
  Outcome outcome = link.Finish(op);
  return outcome.done ? outcome.err : GE_TIMEDOUT;
}

// Everything one network port holds, undone by the destructor: the connection is closed within
// a bound (a server that has stopped reading does not hold us up) and freed; the link, and with
// it every key the library was given, goes last, so that whatever the library reports after that
// finds nothing of ours.
struct Connection {
  explicit Connection(gensio_os_funcs* o) : link(std::make_unique<Link>(o)) {}
  ~Connection() {
    if (link->io == nullptr) return;
    SigpipeGuard guard;
    if (opened) {
      void* op = link->Start();
      if (gensio_close(link->io, CloseDone, op) == 0) {
        link->WaitUntil([&] { return link->operations[op].done; }, After(kControlBoundMs));
      }
    }
    gensio_free(link->io);
    link->io = nullptr;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  std::unique_ptr<Link> link;
  bool opened = false;  // the bottom of the stack (TCP) is open
};

class Rfc2217SerialDevice final : public SerialDevice {
 public:
  explicit Rfc2217SerialDevice(std::unique_ptr<Connection> connection)
      : connection_(std::move(connection)), link_(*connection_->link) {}

  bool SetRate(uint32_t baud) override {
    SigpipeGuard guard;
    if (Gone()) return false;
    unsigned confirmed = 0;
    int err = SetLineWithin(link_, sergensio_baud, baud, confirmed, kControlBoundMs);
    if (err != 0) {
      // The library matches answers to requests in order: once one has gone unanswered, every
      // later answer would be taken for the one before. The connection is done for; the port
      // counts as gone, and the next open starts afresh.
      gone_ = true;
      return false;
    }
    // The server confirms the rate it set: any other rate means it refused this one.
    return confirmed == baud;
  }

  long Write(const uint8_t* data, size_t count) override {
    SigpipeGuard guard;
    if (Gone()) return -1;
    Clock::time_point deadline =
        After(10 * static_cast<int>(std::min<size_t>(count, 1 << 26)) + 100);
    size_t done = 0;
    while (done < count) {
      gensiods taken = 0;
      if (gensio_write(link_.io, &taken, data + done, count - done, nullptr) != 0) {
        gone_ = true;
        break;
      }
      done += taken;
      if (done == count) break;
      link_.write_ready = false;
      gensio_set_write_callback_enable(link_.io, true);
      bool ready =
          link_.WaitUntil([&] { return link_.write_ready || link_.read_error != 0; }, deadline);
      gensio_set_write_callback_enable(link_.io, false);
      if (!ready || Gone()) break;
    }
    if (done == 0 && Gone()) return -1;
    return static_cast<long>(done);
  }

  Read ReadOne(uint8_t& byte) override {
    SigpipeGuard guard;
    Clock::time_point deadline = After(kReadBoundMs);
    if (link_.input.empty() && !Gone()) {
      link_.ResumeReading();
      link_.WaitUntil([&] { return !link_.input.empty() || link_.read_error != 0; }, deadline);
    }
    if (!link_.input.empty()) {
      byte = link_.input.front();
      link_.input.pop_front();
      link_.ResumeReading();
      return Read::kByte;
    }
    if (!Gone()) return Read::kNothing;
    // The connection has gone: wait out the rest of the bound, as a quiet line would, so that
    // callers never spin.
    if (int ms = MsLeft(deadline); ms > 0) Ticks().Sleep(static_cast<uint32_t>(ms));
    return Read::kFailed;
  }

  bool ClearError() override { return !Gone(); }

  void PurgeReceive() override {
    SigpipeGuard guard;
    // Take in what has reached this end and drop it, until a round of the event loop brings
    // nothing more (a bound keeps a server that never stops sending from holding us). The
    // server is not asked to purge its own buffer (RFC 2217 PURGE-DATA): with the server's
    // character delay off it holds nothing for long, and the extra request and answer before
    // every exchange can cost a delayed acknowledgement (tens of milliseconds) each. Bytes still
    // under way are in the same place as bytes still on a local line when its driver queue is
    // purged.
    Clock::time_point deadline = After(kPurgeBoundMs);
    for (;;) {
      link_.input.clear();
      if (Gone()) break;
      link_.ResumeReading();
      uint64_t before = link_.received;
      gensio_time none{0, 0};
      gensio_os_funcs_service(link_.o, &none);
      if (link_.received == before || Clock::now() >= deadline) break;
    }
    link_.input.clear();
    link_.ResumeReading();
  }

 private:
  bool Gone() const { return gone_ || link_.read_error != 0; }

  std::unique_ptr<Connection> connection_;
  Link& link_;
  bool gone_ = false;
};

std::string GensioText(int err) {
  return gensio_err_to_str(err);
}

// What the server sent before it closed, for its reason (ser2net tells a second connection
// that its port is in use, then closes).
std::string ServerWords(Link& link) {
  link.ResumeReading();
  link.WaitUntil([&] { return link.read_error != 0; }, After(300));
  return std::string(link.input.begin(), link.input.end());
}

// The TCP layer to the resolved addresses (tried in turn) on `port`: no host name goes through
// the library's address syntax.
int AllocTcp(gensio_os_funcs* o, const std::vector<ResolvedAddress>& addresses, unsigned port,
             gensio** io) {
  gensio_addr* list = nullptr;
  for (const ResolvedAddress& resolved : addresses) {
    gensio_addr* one = nullptr;
    int err = GE_INVAL;
    if (resolved.family == ResolvedAddress::Family::kIpv4) {
      err = gensio_addr_create(o, GENSIO_NETTYPE_IPV4, resolved.bytes.data(), resolved.bytes.size(),
                               port, &one);
    } else {
      err = gensio_addr_create(o, GENSIO_NETTYPE_IPV6, resolved.bytes.data(), resolved.bytes.size(),
                               port, &one);
    }
    if (err != 0) continue;
    if (list == nullptr) {
      list = one;
    } else {
      gensio_addr* both = gensio_addr_cat(list, one);
      gensio_addr_free(list);
      gensio_addr_free(one);
      if (both == nullptr) return GE_NOMEM;
      list = both;
    }
  }
  if (list == nullptr) return GE_INVAL;
  const char* const args[] = {"nodelay=true", nullptr};
  int err = gensio_terminal_alloc("tcp", list, args, o, nullptr, nullptr, io);
  gensio_addr_free(list);
  return err;
}

// What was being done when gensio reported an error while connecting.
enum class NetworkStage { kResolve, kConnect, kTls, kConfigure };

// The OpenError for a gensio error code met at `stage`.
OpenError OpenErrorForGensioError(NetworkStage stage, int gensio_error) {
  switch (stage) {
    case NetworkStage::kResolve:
      return OpenError::kHostUnknown;
    case NetworkStage::kConnect:
      return gensio_error == GE_CONNREFUSE ? OpenError::kRefused : OpenError::kUnreachable;
    case NetworkStage::kTls:
      switch (gensio_error) {
        case GE_CERTINVALID:
        case GE_CERTREVOKED:
        case GE_CERTEXPIRED:
        case GE_NOCERT:
        case GE_CERTNOTFOUND:
        case GE_KEYINVALID:
        case GE_KEYNOTFOUND:
        case GE_AUTHREJECT:
          return OpenError::kUntrusted;
        case GE_TIMEDOUT:
          return OpenError::kUnreachable;
        default:
          return OpenError::kTlsFailed;
      }
    case NetworkStage::kConfigure:
      return OpenError::kNotRfc2217;
  }
  return OpenError::kNotRfc2217;
}

}  // namespace

OpenResult OpenRfc2217SerialDevice(const std::string& name) {
  OpenResult result;
  auto fail = [&](OpenError error, const std::string& why) {
    result.error = error;
    result.detail = DescribeOpenError(error) + " (" + name + ": " + why + ")";
    return std::move(result);
  };

  std::string malformed;
  std::optional<NetworkPortName> port = ParseNetworkPortName(name, &malformed);
  if (!port) return fail(OpenError::kBadName, malformed);
  std::optional<TrustedAuthorities> authorities;
  if (port->tls) {
    authorities.emplace(port->ca_file);
    if (authorities->location().empty()) return fail(OpenError::kUntrusted, authorities->why());
  }

  SigpipeGuard guard;
  gensio_os_funcs* o = OsFuncs();
  if (o == nullptr) return fail(OpenError::kUnreachable, "the network library cannot start");
  auto connection = std::make_unique<Connection>(o);
  Link& link = *connection->link;

  // Resolve and connect, both within the one bound.
  Clock::time_point connect_by = After(kConnectBoundMs);
  HostLookup lookup = LookupHost(port->host, kConnectBoundMs);
  if (lookup.status == HostLookup::Status::kTimedOut) {
    return fail(OpenError::kUnreachable, lookup.why);
  }
  if (lookup.status != HostLookup::Status::kFound) {
    return fail(OpenError::kHostUnknown, lookup.why);
  }
  if (int err = AllocTcp(o, lookup.addresses, port->port, &link.io); err != 0) {
    return fail(OpenError::kUnreachable, GensioText(err));
  }
  if (int err = OpenBy(link, link.io, false, connect_by); err != 0) {
    return fail(OpenErrorForGensioError(NetworkStage::kConnect, err), GensioText(err));
  }
  connection->opened = true;

  // TLS, and the certificate's name, before anything of ours goes over the connection. Each
  // argument goes to the library as a string of its own: the file's name is never parsed.
  if (port->tls) {
    std::string ca = "CA=" + authorities->location();
    const char* const args[] = {ca.c_str(), "mode=client", "allow-authfail=false", nullptr};
    gensio* tls = nullptr;
    if (int err = gensio_filter_alloc("ssl", link.io, args, o, nullptr, nullptr, &tls); err != 0) {
      return fail(OpenError::kUntrusted, "TLS: " + GensioText(err));
    }
    link.io = tls;
    if (int err = OpenBy(link, tls, true, After(kConnectBoundMs)); err != 0) {
      return fail(OpenErrorForGensioError(NetworkStage::kTls, err), "TLS: " + GensioText(err));
    }
    std::vector<char> pem(16384);
    gensiods length = pem.size();
    bool named = gensio_control(link.io, 0, GENSIO_CONTROL_GET, GENSIO_CONTROL_CERT, pem.data(),
                                &length) == 0 &&
                 CertificateNamesHost(std::string(pem.data(), std::min<size_t>(length, pem.size())),
                                      port->host);
    if (!named) {
      return fail(OpenError::kUntrusted, "the certificate is not made out for " + port->host);
    }
  }

  // Telnet with the COM-PORT option on top; its input is taken as it comes.
  {
    const char* const args[] = {"rfc2217=true", "mode=client", nullptr};
    gensio* telnet = nullptr;
    if (int err = gensio_filter_alloc("telnet", link.io, args, o, LinkEvent, link.key, &telnet);
        err != 0) {
      return fail(OpenError::kNotRfc2217, GensioText(err));
    }
    link.io = telnet;
    if (int err = OpenBy(link, telnet, true, After(kConnectBoundMs)); err != 0) {
      if (err == GE_REMCLOSE) {
        if (port->tls) {
          return fail(OpenError::kNotRfc2217,
                      "the server closed the connection right after the TLS handshake, before "
                      "any telnet negotiation");
        }
        // A server that closes a plain connection at once serves its port to another one
        // already (ser2net says so in words first, which the telnet layer drops).
        return fail(OpenError::kBusy, "the server closed the connection at once: " +
                                          std::string("its port serves another connection"));
      }
      return fail(OpenError::kNotRfc2217, GensioText(err));
    }
  }
  link.ResumeReading();

  // 8N1 at 9600 baud without flow control, each confirmed by the server. The first answer
  // tells an RFC 2217 server from anything else.
  unsigned confirmed = 0;
  if (int err = SetLineWithin(link, sergensio_baud, 9600, confirmed, kControlBoundMs);
      err != 0 || confirmed != 9600) {
    const std::string words = ServerWords(link);
    if (words.find(kServerBusyText) != std::string::npos) {
      return fail(OpenError::kBusy, "the server serves its port to another connection");
    }
    // Closed without a word, as after "closed at once" above: ser2net's words about the port in
    // use can reach the telnet layer and be dropped before the close is seen.
    if (words.empty() && !port->tls && (err == GE_REMCLOSE || link.read_error != 0)) {
      return fail(OpenError::kBusy, "the server closed the connection at once: " +
                                        std::string("its port serves another connection"));
    }
    if (err == GE_REMCLOSE || link.read_error != 0) {
      return fail(OpenError::kNotRfc2217,
                  "the server closed the connection without answering SET-BAUDRATE");
    }
    return fail(OpenError::kNotRfc2217, err != 0 ? "no answer to SET-BAUDRATE: " + GensioText(err)
                                                 : "the server does not take 9600 baud");
  }
  const std::pair<SetLine, unsigned> line[] = {
      {sergensio_datasize, 8},
      {sergensio_parity, SERGENSIO_PARITY_NONE},
      {sergensio_stopbits, 1},
      {sergensio_flowcontrol, SERGENSIO_FLOWCONTROL_NONE},
  };
  for (const auto& [set, value] : line) {
    if (int err = SetLineWithin(link, set, value, confirmed, kControlBoundMs);
        err != 0 || confirmed != value) {
      return fail(OpenError::kNotSerial,
                  err != 0 ? GensioText(err) : "the server does not take 8N1 without flow control");
    }
  }
  result.device = std::make_unique<Rfc2217SerialDevice>(std::move(connection));
  return result;
}

}  // namespace zelvo::platform
