#include "platform/rfc2217_serial_device.h"

#include <gensio/gensio.h>
#include <gensio/gensio_err.h>
#include <gensio/gensio_os_funcs_public.h>
#include <gensio/gensio_time.h>
#include <gensio/sergensio.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/certificate_host.h"
#include "platform/network_port_name.h"
#include "platform/tick_clock.h"

namespace zelvo::platform {
namespace {

constexpr int kReadBoundMs = 110;
// How long the server may take to open a connection, to finish TLS, and to answer a line
// setting. Loopback answers in well under a millisecond; a distant server gets ample time.
constexpr int kConnectBoundMs = 3000;
constexpr int kControlBoundMs = 1000;
// What ser2net answers a second connection to a port that already has one.
constexpr char kServerBusyText[] = "in use";
// The system's trusted authorities where the user names no file.
constexpr char kSystemAuthorities[] = "/etc/ssl/certs/";

gensio_time Within(int64_t ms) {
  gensio_time t;
  gensio_msecs_to_time(&t, ms);
  return t;
}

// The library's operating-system layer: one per process, made at the first network open.
gensio_os_funcs* OsFuncs() {
  static gensio_os_funcs* funcs = [] {
    gensio_os_funcs* made = nullptr;
    return gensio_default_os_hnd(0, &made) == 0 ? made : nullptr;
  }();
  return funcs;
}

// Keeps SIGPIPE from ending the program while the library writes to a connection that the
// server has closed: the write fails with EPIPE instead, which the connection reports. The
// signal is blocked on this thread for the guard's life and a SIGPIPE raised meanwhile is taken
// off again; the program's own handling of the signal is left as it is.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
  }
  ~SigpipeGuard() {
    sigset_t pending;
    sigpending(&pending);
    if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      timespec none{0, 0};
      sigtimedwait(&pipe, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t old_;
  bool was_pending_ = false;
};

// Waits for one asynchronous open or close of the library.
class Completion {
 public:
  explicit Completion(gensio_os_funcs* o) : o_(o), waiter_(gensio_os_funcs_alloc_waiter(o)) {}
  ~Completion() {
    if (waiter_ != nullptr) gensio_os_funcs_free_waiter(o_, waiter_);
  }
  Completion(const Completion&) = delete;
  Completion& operator=(const Completion&) = delete;

  static void Done(gensio*, int err, void* data) {
    auto* self = static_cast<Completion*>(data);
    self->err_ = err;
    self->done_ = true;
    gensio_os_funcs_wake(self->o_, self->waiter_);
  }
  static void Closed(gensio* io, void* data) { Done(io, 0, data); }

  // The result of the operation, or GE_TIMEDOUT when it has not ended within `ms`.
  int Wait(int ms) {
    if (waiter_ == nullptr) return GE_NOMEM;
    gensio_time left = Within(ms);
    while (!done_) {
      int err = gensio_os_funcs_wait(o_, waiter_, 1, &left);
      if (err == GE_TIMEDOUT) return GE_TIMEDOUT;
      if (err != 0 && err != GE_INTERRUPTED) return err;
    }
    return err_;
  }
  bool done() const { return done_; }

 private:
  gensio_os_funcs* o_;
  gensio_waiter* waiter_;
  int err_ = 0;
  bool done_ = false;
};

// Closes `io` within `ms`; true when the close has completed. A close that has not completed by
// then keeps its record, since the library may still report to it.
bool CloseWithin(gensio_os_funcs* o, gensio* io, int ms) {
  auto close = std::make_unique<Completion>(o);
  if (gensio_close(io, Completion::Closed, close.get()) != 0) return true;  // not open
  if (close->Wait(ms) == 0) return true;
  close.release();
  return false;
}

// Opens `io` (its children already open when `nochild`) within `ms`; on failure `io` is closed.
int OpenWithin(gensio_os_funcs* o, gensio* io, bool nochild, int ms) {
  auto open = std::make_unique<Completion>(o);
  int err = nochild ? gensio_open_nochild(io, Completion::Done, open.get())
                    : gensio_open(io, Completion::Done, open.get());
  if (err != 0) return err;
  err = open->Wait(ms);
  if (err == GE_TIMEDOUT && !open->done()) {
    // Give the open up. Once the close has completed nothing reports to the open any more;
    // until then its record must stay.
    if (!CloseWithin(o, io, ms) && !open->done()) open.release();
  }
  return err;
}

// What the library reports about one connection, gathered for the blocking calls below: the
// bytes received and not yet taken, whether the connection takes more output, and whether it
// has ended. Every wait runs the library's event loop through the one waiter.
struct Link {
  explicit Link(gensio_os_funcs* funcs) : o(funcs), waiter(gensio_os_funcs_alloc_waiter(funcs)) {}
  ~Link() {
    if (waiter != nullptr) gensio_os_funcs_free_waiter(o, waiter);
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Runs the event loop until `ready()` holds or `left` has passed; ready() at the end.
  template <typename Ready>
  bool WaitFor(Ready ready, gensio_time& left) {
    while (!ready()) {
      int err = gensio_os_funcs_wait(o, waiter, 1, &left);
      if (err != 0 && err != GE_INTERRUPTED) return ready();
    }
    return true;
  }
  void Wake() { gensio_os_funcs_wake(o, waiter); }

  gensio_os_funcs* o;
  gensio_waiter* waiter;
  gensio* io = nullptr;  // the top of the stack
  std::deque<uint8_t> input;
  int read_error = 0;  // the connection has ended (the server closed it, or it broke)
  bool write_ready = false;
};

int LinkEvent(gensio* io, void* user_data, int event, int err, unsigned char* buf, gensiods* buflen,
              const char* const*) {
  auto* link = static_cast<Link*>(user_data);
  switch (event) {
    case GENSIO_EVENT_READ:
      if (err != 0) {
        link->read_error = err;
        gensio_set_read_callback_enable(io, false);
      } else if (buf != nullptr && buflen != nullptr) {
        link->input.insert(link->input.end(), buf, buf + *buflen);
      }
      link->Wake();
      return 0;
    case GENSIO_EVENT_WRITE_READY:
      link->write_ready = true;
      gensio_set_write_callback_enable(io, false);
      link->Wake();
      return 0;
    default:
      return GE_NOTSUP;
  }
}

// One line-setting request (SET-BAUDRATE and the like) and the server's answer.
struct LineSetting {
  Link* link;
  int err = 0;
  unsigned value = 0;
  bool done = false;

  static void Done(sergensio*, int err, unsigned int value, void* data) {
    auto* self = static_cast<LineSetting*>(data);
    self->err = err;
    self->value = value;
    self->done = true;
    self->link->Wake();
  }
};

using SetLine = int (*)(sergensio*, unsigned int, sergensio_done, void*);

// Line settings of one connection. A request that is not answered in time is kept until the
// connection has been freed, since the library may still answer it.
class Settings {
 public:
  explicit Settings(Link& link) : link_(link) {}

  // Asks for `value`: 0 with what the server confirms in `confirmed`, or an error.
  int Set(SetLine set, unsigned value, unsigned& confirmed) {
    sergensio* serial = gensio_to_sergensio(link_.io);
    if (serial == nullptr) return GE_NOTSUP;
    if (link_.read_error != 0) return link_.read_error;
    requests_.push_back(std::make_unique<LineSetting>(LineSetting{&link_}));
    LineSetting* request = requests_.back().get();
    if (int err = set(serial, value, LineSetting::Done, request); err != 0) {
      requests_.pop_back();
      return err;
    }
    gensio_time left = Within(kControlBoundMs);
    link_.WaitFor([&] { return request->done || link_.read_error != 0; }, left);
    if (!request->done) return link_.read_error != 0 ? link_.read_error : GE_TIMEDOUT;
    int err = request->err;
    confirmed = request->value;
    requests_.pop_back();
    return err;
  }

 private:
  Link& link_;
  std::vector<std::unique_ptr<LineSetting>> requests_;
};

// Closes `io` within a bound (a server that has gone does not hold us up) and frees it; no
// event for it comes after this.
void CloseAndFree(gensio_os_funcs* o, gensio* io) {
  CloseWithin(o, io, kControlBoundMs);
  gensio_free(io);
}

// Everything one network port holds, undone in order by the destructor.
struct Connection {
  explicit Connection(gensio_os_funcs* o) : link(std::make_unique<Link>(o)), settings(*link) {}
  ~Connection() {
    if (link->io == nullptr) return;
    SigpipeGuard guard;
    if (opened) {
      CloseAndFree(link->o, link->io);
    } else {
      gensio_free(link->io);
    }
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  std::unique_ptr<Link> link;
  Settings settings;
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
    if (connection_->settings.Set(sergensio_baud, baud, confirmed) != 0) return false;
    // The server confirms the rate it set: any other rate means it refused this one.
    return confirmed == baud;
  }

  long Write(const uint8_t* data, size_t count) override {
    SigpipeGuard guard;
    if (Gone()) return -1;
    gensio_time left = Within(10 * static_cast<int64_t>(count) + 100);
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
      bool ready = link_.WaitFor([&] { return link_.write_ready || link_.read_error != 0; }, left);
      gensio_set_write_callback_enable(link_.io, false);
      if (!ready || Gone()) break;
    }
    if (done == 0 && Gone()) return -1;
    return static_cast<long>(done);
  }

  Read ReadOne(uint8_t& byte) override {
    SigpipeGuard guard;
    gensio_time left = Within(kReadBoundMs);
    if (link_.input.empty() && !Gone()) {
      link_.WaitFor([&] { return !link_.input.empty() || link_.read_error != 0; }, left);
    }
    if (!link_.input.empty()) {
      byte = link_.input.front();
      link_.input.pop_front();
      return Read::kByte;
    }
    if (!Gone()) return Read::kNothing;
    // The connection has gone: wait out the rest of the bound, as a quiet line would, so that
    // callers never spin.
    int64_t ms = gensio_time_to_msecs(&left);
    if (ms > 0) Ticks().Sleep(static_cast<uint32_t>(std::min<int64_t>(ms, kReadBoundMs)));
    return Read::kFailed;
  }

  bool ClearError() override { return !Gone(); }

  void PurgeReceive() override {
    SigpipeGuard guard;
    // Take in what has reached this end and drop it. The server is not asked to purge its own
    // buffer (RFC 2217 PURGE-DATA): with the server's character delay off it holds nothing for
    // long, and the extra request and answer before every exchange can cost a delayed
    // acknowledgement (tens of milliseconds) each. Bytes still under way are in the same
    // place as bytes still on a local line when its driver queue is purged.
    gensio_time none = Within(0);
    gensio_os_funcs_service(link_.o, &none);
    link_.input.clear();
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
  gensio_time left = Within(300);
  link.WaitFor([&] { return link.read_error != 0; }, left);
  return std::string(link.input.begin(), link.input.end());
}

// Stacks `spec` on top of the connection and opens it alone.
int Stack(Connection& connection, const std::string& spec, Link* events) {
  gensio* top = nullptr;
  int err = str_to_gensio_child(connection.link->io, spec.c_str(), connection.link->o,
                                events != nullptr ? LinkEvent : nullptr, events, &top);
  if (err != 0) return err;
  connection.link->io = top;
  return OpenWithin(connection.link->o, top, true, kConnectBoundMs);
}

}  // namespace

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
        default:
          return OpenError::kNotRfc2217;
      }
    case NetworkStage::kConfigure:
      return OpenError::kNotRfc2217;
  }
  return OpenError::kNotRfc2217;
}

OpenResult OpenRfc2217SerialDevice(const std::string& name) {
  OpenResult result;
  auto fail = [&](OpenError error, const std::string& why) {
    result.error = error;
    result.detail = DescribeOpenError(error) + " (" + name + ": " + why + ")";
    return std::move(result);
  };

  std::string malformed;
  std::optional<NetworkPortName> port = ParseNetworkPortName(name, &malformed);
  if (!port) return fail(OpenError::kNotFound, malformed);
  std::string authorities = port->ca_file.empty() ? kSystemAuthorities : port->ca_file;
  if (port->tls) {
    if (authorities.find_first_of(",()") != std::string::npos) {
      return fail(OpenError::kUntrusted, "the CA file's name must not contain , ( or )");
    }
    if (::access(authorities.c_str(), R_OK) != 0) {
      return fail(OpenError::kUntrusted, "cannot read the CA file " + authorities);
    }
  }

  SigpipeGuard guard;
  gensio_os_funcs* o = OsFuncs();
  if (o == nullptr) return fail(OpenError::kUnreachable, "the network library cannot start");
  auto connection = std::make_unique<Connection>(o);
  Link& link = *connection->link;

  // Resolve and connect.
  std::string tcp = "tcp," + port->host + "," + std::to_string(port->port);
  if (int err = str_to_gensio(tcp.c_str(), o, nullptr, nullptr, &link.io); err != 0) {
    return fail(OpenErrorForGensioError(NetworkStage::kResolve, err), GensioText(err));
  }
  if (int err = OpenWithin(o, link.io, false, kConnectBoundMs); err != 0) {
    return fail(OpenErrorForGensioError(NetworkStage::kConnect, err), GensioText(err));
  }
  connection->opened = true;
  // Requests and replies are small and each waits for the other: no Nagle delay on them.
  char on[] = "1";
  gensiods on_length = sizeof on;
  gensio_control(link.io, 0, GENSIO_CONTROL_SET, GENSIO_CONTROL_NODELAY, on, &on_length);

  // TLS, and the certificate's name, before anything of ours goes over the connection.
  if (port->tls) {
    if (int err = Stack(*connection, "ssl(CA=" + authorities + ")", nullptr); err != 0) {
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
  if (int err = Stack(*connection, "telnet(rfc2217)", &link); err != 0) {
    // A server that closes a connection at once serves its port to another one already
    // (ser2net says so in words first, which may not have been read by then).
    if (err == GE_REMCLOSE) {
      return fail(OpenError::kBusy, "the server closed the connection at once: " +
                                        std::string("its port serves another connection"));
    }
    return fail(OpenError::kNotRfc2217, GensioText(err));
  }
  gensio_set_read_callback_enable(link.io, true);

  // 8N1 at 9600 baud without flow control, each confirmed by the server. The first answer
  // tells an RFC 2217 server from anything else.
  Settings& settings = connection->settings;
  unsigned confirmed = 0;
  if (int err = settings.Set(sergensio_baud, 9600, confirmed); err != 0 || confirmed != 9600) {
    if (ServerWords(link).find(kServerBusyText) != std::string::npos) {
      return fail(OpenError::kBusy, "the server serves its port to another connection");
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
    if (int err = settings.Set(set, value, confirmed); err != 0 || confirmed != value) {
      return fail(OpenError::kNotSerial,
                  err != 0 ? GensioText(err) : "the server does not take 8N1 without flow control");
    }
  }
  result.device = std::make_unique<Rfc2217SerialDevice>(std::move(connection));
  return result;
}

}  // namespace zelvo::platform
