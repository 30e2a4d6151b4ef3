#include "app/cli/box_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "app/cli/answer_file.h"
#include "app/cli/exit_codes.h"
#include "app/cli/interrupt_report.h"
#include "app/cli/lab_run.h"
#include "app/cli/port_listing.h"
#include "app/cli/terminal_dialog_window.h"
#include "app/cli/terminal_question.h"
#include "app/cli/trace_line_format.h"
#include "app/document/settings_document.h"
#include "app/session/box_session.h"
#include "app/session/connect_failure.h"
#include "firmware/firmware_update.h"
#include "firmware/firmware_verify.h"
#include "firmware/update_files.h"
#include "link/line_trace.h"
#include "link/request_exchange.h"
#include "link/serial_channel.h"
#include "netsetup/ip_address.h"
#include "platform/system/tick_clock.h"

namespace zelvo::cli {
namespace {

// Prints every event on the line for --trace while the run lasts. The link's tracer is
// process-wide; this one is removed when the run ends.
class LineTracePrinter {
 public:
  explicit LineTracePrinter(std::ostream& err) {
    uint32_t start = platform::TickCount();
    SetLineTracer([start, &err](const LineTraceEvent& event) {
      err << FormatTraceLine(event, start) << '\n';
      err.flush();
    });
  }
  ~LineTracePrinter() { SetLineTracer(nullptr); }
  LineTracePrinter(const LineTracePrinter&) = delete;
  LineTracePrinter& operator=(const LineTracePrinter&) = delete;
};

std::string Hex2(uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

std::string Hex8(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string DescribeVerifyFailure(const VerifyOutcome& outcome, uint16_t version) {
  switch (outcome.status) {
    case VerifyStatus::kEqual:
      return "";
    case VerifyStatus::kDiffers:
      return "the flash differs at " + Hex8(outcome.address) + ": the file has " +
             Hex2(outcome.expected) + ", the box reads " + Hex2(outcome.actual);
    case VerifyStatus::kFileUnusable:
      return "cannot read the firmware update file " + UpdateFilePath(kFirmwareStem, version);
    case VerifyStatus::kReadFailed:
      return "reading the flash back failed at " + Hex8(outcome.address) + " (code " +
             std::to_string(outcome.code) + ")";
  }
  return "";
}

// "update files (ZV9SWDGD.nnn, SWDJED20.nnn) found in <the places looked in>", after "no".
std::string NoUpdateFilesText() {
  return "update files (" + std::string(kFirmwareStem) + ".nnn, " + kLogicStem + ".nnn) found in " +
         UpdatePlacesText();
}

// What the dialog's displays would show of the box and the update files.
IdentityView ViewOf(const BoxSession& session) {
  const DeviceIdentity& identity = session.identity();
  IdentityView view;
  view.serial_number = identity.serial_number;
  view.mac_address = session.mac_address();
  view.loader_version = FormatVersion(identity.loader_version);
  view.firmware_current = FormatVersion(identity.firmware_version);
  view.firmware_newest = FormatVersion(session.newest().firmware);
  view.logic_current = FormatVersion(identity.logic_version);
  view.logic_newest = FormatVersion(session.newest().logic);
  view.update_needed = session.UpdateNeeded();
  if (session.newest().firmware == 0 && session.newest().logic == 0) {
    view.no_update_files = NoUpdateFilesText();
  }
  return view;
}

// Why the firmware update file of `version` could not be used: the system's words when it does
// not open, otherwise a line in it that is no S-record.
std::string DescribeUnusableFirmwareFile(uint16_t version) {
  const std::string path = UpdateFilePath(kFirmwareStem, version);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return "cannot open the firmware update file " + path + ": " + std::strerror(errno);
  }
  errno = 0;
  std::fgetc(file);
  const int read_error = std::ferror(file) != 0 ? errno : 0;
  std::fclose(file);
  if (read_error != 0) {
    return "cannot read the firmware update file " + path + ": " + std::strerror(read_error);
  }
  return "the firmware update file " + path + " holds a line that is not an S-record";
}

// Where a command broke off because its port went away.
std::string PortLostCause(const std::string& port, const std::string& progress) {
  std::string cause = "the port " + port + " was lost";
  if (!progress.empty()) cause += " at \"" + progress + "\"";
  return cause + " (was the adapter pulled, or the box switched off?)";
}

}  // namespace

int RunBox(const CliOptions& options, RunStreams& streams) {
  BoxResult result;
  result.command =
      options.command_name.empty() ? CommandName(options.command) : options.command_name;

  // The values: the settings document's (a new document's without one), then the options'.
  SettingsDocument document;
  std::string settings_error;
  if (!options.settings_file.empty()) {
    DocumentFileResult loaded = LoadDocumentFile(document, options.settings_file);
    if (!loaded.ok) settings_error = loaded.message;
  }
  SetupValues values = CopySetupValues(document);
  if (options.speed_index) values.speed_index = *options.speed_index;

  // The port, resolved once: as the options name it, else the document's COM port.
  std::string port_refusal;
  std::optional<PortTarget> port =
      options.ports.empty() ? ComPortTarget(values.port_index, streams.com_ports)
                            : ResolvePort(options.ports.front(), streams.com_ports, &port_refusal);
  if (port && !port->refusal.empty()) port_refusal = port->refusal;
  if (!options.ports.empty()) {
    result.port = options.ports.front();
  } else if (!port->named.empty()) {
    result.port = port->named;
  } else {
    result.port = "port index " + std::to_string(values.port_index);
  }
  CliOutput output(streams.out, streams.mode, result.port, streams.elapsed_ms, streams.columns);
  BoxRunHistory history(options);
  if (port && !port->named.empty()) history.Port(*port);
  auto finish = [&](int exit_code) {
    result.exit_code = exit_code;
    result.passed = exit_code == kExitPassed;
    result.elapsed_ms = streams.elapsed_ms ? streams.elapsed_ms() : 0;
    if (std::string unwritten = history.Write(result); !unwritten.empty()) output.Note(unwritten);
    output.Result(result);
    return exit_code;
  };
  if (!settings_error.empty()) {
    result.cause = "--settings " + options.settings_file + ": " + settings_error;
    return finish(kExitUsage);
  }
  // A new document's box IP address, 0.0.0.0, is no address a user gave.
  if (options.command == CliCommand::kTransmit && !options.box_ip_address &&
      (values.box_ip_address.empty() || values.box_ip_address == "0.0.0.0")) {
    result.cause =
        "transmit needs the box IP address: " + options.settings_file + " holds none; give --ip";
    return finish(kExitUsage);
  }
  if (!port_refusal.empty()) {
    result.cause = port_refusal;
    return finish(kExitUsage);
  }
  if (!port || port->named.empty()) {
    result.cause = "port '" + result.port + "' cannot be opened here: give COM1 to COM19";
    return finish(kExitUsage);
  }

  TerminalQuestion question(options.yes, streams.stdin_is_terminal, streams.in,
                            streams.mode == OutputMode::kJson ? streams.err : streams.out);
  TerminalDialogWindow window(output, [&](const std::string& text) {
    if (options.answer_file.empty()) return question.Ask(text);
    // One of several boxes: the front end that runs them all asks, once the box is connected.
    QuestionReply reply;
    reply.answer = AwaitAnswerFile(options.answer_file, kAnswerWaitMs, StopRequested)
                       ? platform::MessageAnswer::kYes
                       : platform::MessageAnswer::kNo;
    reply.how = "asked once for all the boxes";
    return reply;
  });

  BoxSession session(window);
  session.SetConnectProgress([&output](const ConnectProgress& progress) {
    output.Connecting(progress.attempt, progress.attempts, progress.rate);
  });
  // As the dialog opens: its status line cleared, the newest update files looked up.
  window.Status().SetText("");
  session.LookUpNewestVersions();

  // Transmit's values are checked as the dialog checks them, before anything is sent.
  NetworkValues network{values.box_ip_address, values.subnet_mask, values.default_gateway,
                        values.config_host_ip_address, values.config_file_name};
  if (options.command == CliCommand::kTransmit) {
    if (options.box_ip_address) network.box_ip_address = *options.box_ip_address;
    if (options.subnet_mask) network.subnet_mask = *options.subnet_mask;
    if (options.default_gateway) network.default_gateway = *options.default_gateway;
    if (options.config_host_ip_address) {
      network.config_host_ip_address = *options.config_host_ip_address;
    }
    if (options.config_file_name) network.config_file_name = *options.config_file_name;
    if (std::optional<std::string> refusal = RefuseNetworkValues(network)) {
      window.MessageBox(*refusal, platform::kApplicationTitle, platform::MessageIcon::kExclamation,
                        platform::MessageButtons::kOk);
      result.cause = "the values were refused (see the message above); nothing was sent";
      return finish(kExitUsage);
    }
    const uint32_t mask = ParseIpAddress(network.subnet_mask);
    if (mask != kInvalidIpAddress && !IsContiguousMask(mask)) {
      output.Note("Warning: the subnet mask " + network.subnet_mask +
                  " is not contiguous (its one bits do not all stand before its zero bits); it is "
                  "written as given.");
    }
  }

  std::optional<LineTracePrinter> trace;
  if (options.trace) trace.emplace(streams.err);

  // A command raises nothing of its own; an exception that comes through anyway (a file that
  // cannot be read to its end, no memory) ends it as a failure, with the box left as OK leaves.
  auto guarded = [&](const auto& step) {
    try {
      step();
      return true;
    } catch (const std::exception& e) {
      output.Message(e.what(), platform::kApplicationTitle, platform::MessageIcon::kNone);
      result.cause = std::string("the command stopped: ") + e.what();
      return false;
    }
  };

  // Ctrl-C: the link has stopped writing and waiting; say what was cut short and how the box is
  // left, with the link closed and nothing more sent.
  auto interrupted = [&] {
    CloseLink();
    result.status = window.status();
    result.cause = InterruptedCause(session.stage(), result.command);
    return finish(kExitInterrupted);
  };

  ConnectOutcome connect;
  bool ran = guarded([&] { connect = session.Connect(*port, values.speed_index, false); });
  if (StopRequested()) return interrupted();
  if (!connect.connected()) {
    CloseLink();
    if (!ran) return finish(kExitFailed);
    result.status = window.status();
    result.cause = ConnectFailureCause(connect.failure);
    if (std::string hint = UnmappedPortHint(*port, streams.com_ports); !hint.empty()) {
      result.cause += ". " + hint;
    }
    return finish(kExitCannotConnect);
  }
  result.serial_number = session.identity().serial_number;
  history.Connected(session);
  output.Identity(ViewOf(session));
  // Another box than the one expected: nothing is written; it is left as Cancel leaves it.
  if (std::string wrong = WrongBoxCause(options, result.port, result.serial_number);
      !wrong.empty()) {
    guarded([&] { session.StartFirmwareAndClose(); });
    CloseLink();
    result.status = window.status();
    result.cause = wrong;
    return finish(kExitWrongBox);
  }
  const NewestVersions& newest = session.newest();
  // Lines say so in place of the Update state; JSON keeps that state as the dialog has it.
  if (streams.mode == OutputMode::kJson && newest.firmware == 0 && newest.logic == 0) {
    output.Note("No " + NoUpdateFilesText());
  }
  if (options.command == CliCommand::kUpdate && SerialChannel::CurrentRate() == SpeedTable[0]) {
    output.Note(SlowLinkHint());
  }

  bool passed = false;
  bool declined = false;
  switch (options.command) {
    case CliCommand::kInfo:
      result.status = window.status();
      passed = true;
      break;

    case CliCommand::kUpdate: {
      if ((newest.firmware != 0 || newest.logic != 0) && !session.UpdateNeeded()) {
        output.Note("The box holds the newest firmware and logic already: nothing is written.");
      }
      UpdateOutcome update;
      ran = guarded([&] { update = session.Update(options.fast); });
      if (ran) history.Updated(update, session);
      result.status = window.status();
      passed = ran && update.passed();
      if (passed) {
        output.Identity(ViewOf(session));
        result.versions = "firmware " + FormatVersion(session.identity().firmware_version) +
                          " and logic " + FormatVersion(session.identity().logic_version);
      }
      if (ran && !update.unreadable_file.empty()) {
        result.cause = update.unreadable_file;
      } else if (ran && update.firmware_result == kUpdateFileUnusable) {
        result.cause = DescribeUnusableFirmwareFile(newest.firmware);
      }
      if (passed && options.verify) {
        if (newest.firmware == 0) {
          result.cause = "nothing to verify: no firmware update file (" +
                         std::string(kFirmwareStem) + ".nnn) in " + UpdatePlacesText();
          passed = false;
        } else {
          VerifyOutcome outcome;
          ran = guarded([&] { outcome = session.VerifyNewestFirmware(); });
          result.status = window.status();
          passed = ran && outcome.status == VerifyStatus::kEqual;
          if (ran && !passed) result.cause = DescribeVerifyFailure(outcome, newest.firmware);
        }
      }
      break;
    }

    case CliCommand::kErase: {
      EraseOutcome erase;
      ran = guarded([&] { erase = session.Erase(); });
      result.status = window.status();
      passed = ran && erase.passed();
      if (ran && erase.declined) {
        result.cause = "nothing was erased: the question was answered No";
        declined = true;
      }
      break;
    }

    case CliCommand::kTransmit: {
      TransmitOutcome transmit;
      ran = guarded([&] { transmit = session.Transmit(network); });
      result.status = window.status();
      passed = ran && transmit.passed();
      break;
    }

    case CliCommand::kPorts:  // listed by the front end itself, without a box
    case CliCommand::kDoctor:
    case CliCommand::kHistory:
    case CliCommand::kStart:
      break;
  }

  if (StopRequested()) return interrupted();

  // A port that went away in the middle of the command: say so, and where, in place of any
  // other cause; there is no box left to start.
  if (SerialChannel::PortLost()) {
    CloseLink();
    result.status = window.status();
    result.cause = PortLostCause(result.port, output.last_progress());
    return finish(kExitFailed);
  }

  // Leaving: the box's firmware is started and the link closed, whatever happened above.
  int started = kNoValidReply;
  bool left = guarded([&] { started = session.StartFirmwareAndClose(); });
  CloseLink();
  if (StopRequested()) return interrupted();
  if (options.command == CliCommand::kStart) {
    result.status = window.status();
    passed = left && started == 0;
    if (left && !passed) result.cause = "the box did not acknowledge the start of its firmware";
  }
  if (declined) return finish(kExitDeclined);
  return finish(passed ? kExitPassed : kExitFailed);
}

}  // namespace zelvo::cli
