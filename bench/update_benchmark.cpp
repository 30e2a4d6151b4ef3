/*
 * Runs one timed Update against a freshly started simulator and gathers its figures into an
 * UpdateRunResult. RunUpdateBenchmark starts the simulator pacing its replies at the chosen rate.
 * With through_ser2net it puts ser2net in front of the simulator's pty. It then connects a
 * BoxSession through the resulting port name and times Update inside a ScopedLineTally, reading
 * the simulator's I/O counters before and after. After Connect, whether it succeeded or not, the
 * host side is closed and the simulator stopped. UpdateRunResult's two checks judge the gathered
 * figures afterwards.
 */
#include "bench/update_benchmark.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "app/session/box_session.h"
#include "link/serial_channel.h"
#include "platform/ui/recording_feedback.h"
#include "tests/support/ser2net_process.h"
#include "tests/support/sim_process.h"

namespace zelvo::bench {
namespace {

// How long the simulator may take to print its pty, and to end when it is stopped.
constexpr int kSimWaitMs = 5000;

// Uses the steady clock, so changes to the system clock cannot distort a run's time.
uint64_t MicrosecondsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count());
}

// Connect takes a position in SpeedTable, not a baud rate. A rate in the table's third entry gives
// 2, and a rate not listed gives -1.
int SpeedIndex(uint32_t rate) {
  auto found = std::find(std::begin(SpeedTable), std::end(SpeedTable), rate);
  return found == std::end(SpeedTable) ? -1 : static_cast<int>(found - std::begin(SpeedTable));
}

}  // namespace

// The simulator's reads are the host's requests and its writes are the replies. Unknown counts
// pass, so an unreadable counter file alone never fails a run.
bool UpdateRunResult::line_counts_agree() const {
  return !sim_io_known ||
         (sim_read_bytes == update_line.host_bytes && sim_written_bytes == update_line.reply_bytes);
}

// Every condition must hold: the run was made, Connect succeeded, Update passed, no message box
// was raised, and the box reports exactly the versions of the files written.
bool UpdateRunResult::update_passed(const UpdateRunSettings& settings) const {
  return error.empty() && connected && update_outcome_passed && messages.empty() &&
         firmware_version_after == settings.firmware_version &&
         logic_version_after == settings.logic_version;
}

UpdateRunResult RunUpdateBenchmark(const UpdateRunSettings& settings) {
  UpdateRunResult result;
  int speed_index = SpeedIndex(settings.rate);
  // An unlisted rate is refused before any process is started.
  if (speed_index < 0) {
    result.error = "no link speed of " + std::to_string(settings.rate) + " baud";
    return result;
  }

  testing::SimProcess sim;
  std::vector<std::string> args = {"--pace",
                                   "--rate",
                                   std::to_string(settings.rate),
                                   "--processing-ms",
                                   std::to_string(settings.processing_ms),
                                   "--processing-us-per-byte",
                                   std::to_string(settings.processing_us_per_byte)};
  // Start gives the pty's path, and an empty path means the simulator could not be started.
  if (sim.Start(settings.sim_program, args, kSimWaitMs).empty()) {
    result.error = sim.error();
    return result;
  }
  testing::Ser2netProcess ser2net;
  // The pty is used directly unless ser2net is asked for, in which case its rfc2217 URL replaces
  // it.
  std::string port = sim.path();
  if (settings.through_ser2net) {
    testing::Ser2netPort served;
    served.device = sim.path();
    served.low_latency = true;
    if (!ser2net.Start({served})) {
      result.error = ser2net.error();
      return result;
    }
    port = ser2net.url();
  }
  platform::RecordingFeedback feedback;
  BoxSession session(feedback);
  session.LookUpNewestVersions();

  auto connect_start = std::chrono::steady_clock::now();
  const ConnectOutcome connect = session.Connect({port, port, -1, ""}, speed_index, false);
  result.connect_wall_us = MicrosecondsSince(connect_start);
  result.connect_status = feedback.status();
  result.connected = connect.connected();

  if (result.connected) {
    // Clearing here leaves update_status and messages with only what Update produced, not
    // Connect's texts.
    feedback.Clear();
    uint64_t read_before = 0;
    uint64_t written_before = 0;
    // Taken before Update, so the difference excludes the bytes of Connect. The flag records
    // whether this first read worked.
    bool io_before = sim.ReadIoCounters(read_before, written_before);
    CpuTime cpu_before = ProcessCpuTime();
    auto update_start = std::chrono::steady_clock::now();
    {
      // The tally covers Update alone. It is stopped before its counts are read, and wall and CPU
      // time are measured inside the same scope.
      ScopedLineTally tally(settings.rate, settings.processing_ms, settings.processing_us_per_byte);
      result.update_outcome_passed = session.Update(settings.fast).passed();
      tally.Stop();
      result.update_wall_us = MicrosecondsSince(update_start);
      result.update_cpu = ProcessCpuTime() - cpu_before;
      result.update_line = tally.counts();
    }
    uint64_t read_after = 0;
    uint64_t written_after = 0;
    // Both reads must succeed; otherwise sim_io_known stays false and line_counts_agree does not
    // judge the counts.
    if (io_before && sim.ReadIoCounters(read_after, written_after)) {
      result.sim_io_known = true;
      result.sim_read_bytes = read_after - read_before;
      result.sim_written_bytes = written_after - written_before;
    }
    result.update_status = feedback.status();
    result.messages = feedback.MessageTexts();
    result.firmware_version_after = session.identity().firmware_version;
    result.logic_version_after = session.identity().logic_version;
  }

  // The host side is closed first. Then the simulator gets SIGTERM and up to kSimWaitMs to end,
  // and only after that are its CPU time and exit status read.
  CloseLink();
  SerialChannel::ClosePort();
  sim.Stop(SIGTERM, kSimWaitMs);
  result.sim_cpu = {sim.cpu().user_us, sim.cpu().system_us};
  result.sim_exit_status = sim.exit_status();
  return result;
}

}  // namespace zelvo::bench
