// zelvo-bench-update: times a full Update of the Update/Setup dialog against the simulated box
// on a pty, with the simulator pacing its replies at the line rate, the firmware record by
// record and in blocks, each on a fresh box, and checks them against the targets: wall time at
// most 1.05 x the line-time floor, CPU time at most 5 % of the wall time, peak memory at most
// 16 MiB, and at 115200 baud with 200 KiB of firmware the update in blocks in at most 0.55 of
// the time of the one record by record. See docs/benchmark.md.

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_options.h"
#include "bench/line_tally.h"
#include "bench/process_usage.h"
#include "bench/update_benchmark.h"
#include "bench/update_file_set.h"
#include "loader/device_identity.h"
#include "platform/files/exe_dir.h"

namespace {

using namespace zelvo::bench;

// Written into the update files and compared with what the box reports after Update.
constexpr uint16_t kFirmwareVersion = 105;  // 1.05
constexpr uint16_t kLogicVersion = 12;      // 0.12
// A run's wall time may exceed its floor by at most 5 %, and its CPU time may be at most 5 % of
// its wall time.
constexpr double kMaxWallOverFloor = 1.05;
constexpr double kMaxCpuShare = 0.05;
// Kept in KiB because PeakResidentKiB reports KiB.
constexpr uint64_t kMaxPeakKiB = 16 * 1024;
// The update in blocks against the one record by record, where that is judged.
constexpr double kMaxFastOverStandard = 0.55;
// The blocks-against-records ratio is a target only at this rate with at least this much firmware;
// elsewhere it is just printed.
constexpr uint32_t kJudgedRate = 115200;
constexpr size_t kJudgedFirmwareBytes = 200 * 1024;

double Seconds(uint64_t us) {
  return static_cast<double>(us) / 1e6;
}

unsigned long long Count(uint64_t n) {
  return static_cast<unsigned long long>(n);
}

const char* Verdict(bool pass) {
  return pass ? "PASS" : "FAIL";
}

struct ExcessSummary {
  size_t count = 0;
  double mean_ms = 0, median_ms = 0, p90_ms = 0, p99_ms = 0, max_ms = 0;
};

// Takes the list by value, so sorting leaves the caller's order, which pairs with excess_opcodes,
// untouched. Each quantile is the sorted element at index q x (n - 1), truncated. For 10 values,
// p90 and p99 both pick index 8 and max picks index 9. Values are converted from microseconds to
// milliseconds. An empty list gives count 0 and all zeros.
ExcessSummary Summarise(std::vector<int64_t> excess) {
  ExcessSummary summary;
  if (excess.empty()) return summary;
  std::sort(excess.begin(), excess.end());
  auto at = [&](double q) {
    return static_cast<double>(excess[static_cast<size_t>(q * (excess.size() - 1))]) / 1000;
  };
  int64_t sum = 0;
  for (int64_t e : excess) sum += e;
  summary.count = excess.size();
  summary.mean_ms = static_cast<double>(sum) / 1000 / static_cast<double>(excess.size());
  summary.median_ms = at(0.5);
  summary.p90_ms = at(0.9);
  summary.p99_ms = at(0.99);
  summary.max_ms = at(1.0);
  return summary;
}

// How much longer than its line time and processing each exchange took, in milliseconds: for
// all of them and for each command.
void PrintExcess(const LineCounts& line) {
  // A run with no exchanges recorded prints no table.
  if (line.excess_us.empty()) return;
  std::printf(
      "  excess per exchange over its floor, ms:   count    mean  median     p90     p99"
      "      max\n");
  auto print = [](const std::string& name, const ExcessSummary& s) {
    std::printf("    %-36s %7zu %7.3f %7.3f %7.3f %7.3f %8.3f\n", name.c_str(), s.count, s.mean_ms,
                s.median_ms, s.p90_ms, s.p99_ms, s.max_ms);
  };
  print("all", Summarise(line.excess_us));
  // Keyed by opcode, so the per-command rows come out in byte order. The loop stops at the shorter
  // of the two lists.
  std::map<uint8_t, std::vector<int64_t>> by_opcode;
  for (size_t i = 0; i < line.excess_us.size() && i < line.excess_opcodes.size(); ++i) {
    by_opcode[line.excess_opcodes[i]].push_back(line.excess_us[i]);
  }
  for (const auto& [opcode, excess] : by_opcode) {
    char name[8];
    // Printable ASCII opcodes are shown quoted, and any other byte as '?'. Three characters and
    // the terminator fit in name.
    std::snprintf(name, sizeof name, "'%c'", opcode >= 0x20 && opcode < 0x7F ? opcode : '?');
    print(name, Summarise(excess));
  }
}

const char* PathName(bool fast) {
  return fast ? "in blocks (--fast)" : "record by record";
}

// What the comparison of the two ways needs of one run.
struct RunFigures {
  // Set only when the update passed, so Compare treats a failed update like one that never ran.
  bool ran = false;
  uint64_t wall_us = 0;
  uint64_t floor_us = 0;
  uint64_t requests = 0;
};

// Prints one run and tells whether it met every target.
bool Report(const UpdateRunSettings& settings, const UpdateRunResult& run, RunFigures& figures) {
  std::printf(
      "\n== %u baud, firmware %s; the box taking %u ms per request and %u us per flash "
      "byte%s ==\n",
      settings.rate, PathName(settings.fast), settings.processing_ms,
      settings.processing_us_per_byte, settings.through_ser2net ? "; through ser2net" : "");
  // An early return leaves figures as they were, with ran false, so the comparison for this rate
  // fails.
  if (!run.error.empty()) {
    std::printf("run failed: %s\n", run.error.c_str());
    return false;
  }
  std::printf("Connect         %9.3f s   \"%s\" (handshake pauses included; no target)\n",
              Seconds(run.connect_wall_us), run.connect_status.c_str());
  if (!run.connected) {
    std::printf("Update          not run: Connect failed                                  FAIL\n");
    return false;
  }

  bool passed = run.update_passed(settings);
  std::printf("Update          \"%s\" firmware %s, logic %s   %s\n", run.update_status.c_str(),
              zelvo::FormatVersion(run.firmware_version_after).c_str(),
              zelvo::FormatVersion(run.logic_version_after).c_str(), Verdict(passed));
  for (const std::string& message : run.messages) {
    std::printf("  message box     \"%s\"\n", message.c_str());
  }

  const LineCounts& line = run.update_line;
  // For example, 11520 bytes at 115200 baud take 1 s on the line.
  uint64_t line_us = LineTimeUs(line.total_bytes(), settings.rate);
  // Each request frame costs processing_ms. The uint64_t operand makes the product 64-bit before
  // multiplying, so 1000 requests at 2 ms give 2,000,000 us.
  uint64_t processing_us = line.host_writes * uint64_t{settings.processing_ms} * 1000;
  uint64_t flash_us = line.flash_bytes * settings.processing_us_per_byte;
  uint64_t floor_us =
      LineFloorUs(line, settings.rate, settings.processing_ms, settings.processing_us_per_byte);
  std::printf("  host -> box   %9llu bytes in %llu request frames\n", Count(line.host_bytes),
              Count(line.host_writes));
  std::printf("  box -> host   %9llu bytes in %llu reply frames\n", Count(line.reply_bytes),
              Count(line.reply_frames));
  if (run.sim_io_known) {
    std::printf("  cross-check   the simulator read %llu and wrote %llu bytes on the pty   %s\n",
                Count(run.sim_read_bytes), Count(run.sim_written_bytes),
                run.line_counts_agree() ? "agree" : "DIFFER");
  } else {
    std::printf("  cross-check   the simulator's /proc/PID/io could not be read\n");
  }
  // When replies and requests do not pair up, or receives failed, the counted bytes miss broken
  // frames, and the output says so.
  if (line.failed_receives != 0 || line.reply_frames != line.host_writes) {
    std::printf(
        "  (%llu failed receives: the bytes of broken frames are not counted, so the "
        "floor is not exact)\n",
        Count(line.failed_receives));
  }
  std::printf("  line time     %9.3f s   (%llu bytes x 10 bits / %u baud)\n", Seconds(line_us),
              Count(line.total_bytes()), settings.rate);
  std::printf("  processing    %9.3f s   (%llu requests x %u ms)\n", Seconds(processing_us),
              Count(line.host_writes), settings.processing_ms);
  std::printf("  flash work    %9.3f s   (%llu bytes programmed or read x %u us)\n",
              Seconds(flash_us), Count(line.flash_bytes), settings.processing_us_per_byte);
  std::printf("  floor         %9.3f s\n", Seconds(floor_us));
  std::printf("  wall time     %9.3f s\n", Seconds(run.update_wall_us));
  PrintExcess(line);
  int64_t excess_sum = 0;
  for (int64_t e : line.excess_us) excess_sum += e;
  // The rest of the wall time lies between one reply and the next request: the host's own work
  // (reading and decoding the files, status texts), not waiting on the line.
  int64_t between_us =
      static_cast<int64_t>(run.update_wall_us) - static_cast<int64_t>(floor_us) - excess_sum;
  std::printf(
      "  over the floor %8.3f s in the exchanges, %.3f s between them (the host's own "
      "work)\n",
      static_cast<double>(excess_sum) / 1e6, static_cast<double>(between_us) / 1e6);

  // A zero floor means nothing was tallied. The ratio is then printed as 0 but fails the target.
  double ratio = floor_us > 0 ? static_cast<double>(run.update_wall_us) / floor_us : 0.0;
  bool ratio_ok = floor_us > 0 && ratio <= kMaxWallOverFloor;
  std::printf("wall / floor    %9.4f     target <= %.2f   %s\n", ratio, kMaxWallOverFloor,
              Verdict(ratio_ok));

  // Guards the division: a zero wall time gives a share of 0.
  double cpu_share = run.update_wall_us > 0 ? static_cast<double>(run.update_cpu.total_us()) /
                                                  static_cast<double>(run.update_wall_us)
                                            : 0.0;
  bool cpu_ok = cpu_share <= kMaxCpuShare;
  std::printf(
      "CPU time        %9.3f s   (user %.3f + system %.3f) = %.2f %% of the wall time, "
      "target <= %.0f %%   %s\n",
      Seconds(run.update_cpu.total_us()), Seconds(run.update_cpu.user_us),
      Seconds(run.update_cpu.system_us), 100 * cpu_share, 100 * kMaxCpuShare, Verdict(cpu_ok));

  // ru_maxrss is the peak of the whole process so far, so every run after the first also carries
  // the earlier runs' peak.
  uint64_t peak = PeakResidentKiB();
  bool memory_ok = peak <= kMaxPeakKiB;
  std::printf("peak memory     %9.2f MiB (ru_maxrss of this process), target <= %llu MiB   %s\n",
              static_cast<double>(peak) / 1024, Count(kMaxPeakKiB / 1024), Verdict(memory_ok));
  std::printf("simulator CPU   %9.3f s   (user %.3f + system %.3f, its whole run; exit %d)\n",
              Seconds(run.sim_cpu.total_us()), Seconds(run.sim_cpu.user_us),
              Seconds(run.sim_cpu.system_us), run.sim_exit_status);
  // Filled whether or not the time targets were met, because Compare only needs the update to have
  // passed.
  figures.ran = passed;
  figures.wall_us = run.update_wall_us;
  figures.floor_us = floor_us;
  figures.requests = line.host_writes;
  // A run also fails when the simulator's own byte counts differ from the tally.
  return passed && run.line_counts_agree() && ratio_ok && cpu_ok && memory_ok;
}

// The two ways side by side; false when the update in blocks misses its target against the one
// record by record (judged at kJudgedRate with at least kJudgedFirmwareBytes).
bool Compare(uint32_t rate, size_t firmware_bytes, const RunFigures& standard,
             const RunFigures& fast) {
  std::printf("\n== %u baud, %zu firmware bytes: side by side ==\n", rate, firmware_bytes);
  std::printf("  %-20s %10s %10s %12s %9s\n", "firmware", "wall s", "floor s", "wall/floor",
              "requests");
  // Pointers to the two figures avoid copying them into the pairs.
  for (const auto& [name, f] : {std::pair{"record by record", &standard}, {"in blocks", &fast}}) {
    std::printf(
        "  %-20s %10.3f %10.3f %12.4f %9llu\n", name, Seconds(f->wall_us), Seconds(f->floor_us),
        f->floor_us > 0 ? static_cast<double>(f->wall_us) / f->floor_us : 0.0, Count(f->requests));
  }
  // Both ways must have passed. A zero standard wall time would also make the ratio a division by
  // zero.
  if (!standard.ran || !fast.ran || standard.wall_us == 0) {
    std::printf("  in blocks / record by record: not known, a run failed   FAIL\n");
    return false;
  }
  // For example, 10 s in blocks against 20 s record by record gives 0.5, within 0.55.
  double ratio = static_cast<double>(fast.wall_us) / static_cast<double>(standard.wall_us);
  bool judged = rate == kJudgedRate && firmware_bytes >= kJudgedFirmwareBytes;
  // Outside the judged rate and size the comparison always passes, and its ratio is only printed.
  bool ok = !judged || ratio <= kMaxFastOverStandard;
  if (judged) {
    std::printf("  in blocks / record by record (wall)  %.4f   target <= %.2f   %s\n", ratio,
                kMaxFastOverStandard, Verdict(ok));
  } else {
    std::printf(
        "  in blocks / record by record (wall)  %.4f   (judged at %u baud with %zu "
        "bytes)\n",
        ratio, kJudgedRate, kJudgedFirmwareBytes);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  BenchOptions options;
  // The simulator's default comes from ZELVO_SIM_PROGRAM and is set before the options are parsed.
  options.sim_program = ZELVO_SIM_PROGRAM;
  std::string error;
  // Exit codes: 0 when all targets are met, 1 when a target was missed, and 2 for a usage error or
  // a run or setup that could not be made.
  switch (ParseBenchOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    case BenchParse::kHelp:
      std::cout << BenchUsage();
      return 0;
    case BenchParse::kError:
      std::cerr << "zelvo-bench-update: " << error << "\n\n" << BenchUsage();
      return 2;
    case BenchParse::kRun:
      break;
  }

  std::printf(
      "simulator       %s --pace --processing-ms %u --processing-us-per-byte %u "
      "--rate R\n",
      options.sim_program.c_str(), options.processing_ms, options.processing_us_per_byte);
  bool all_passed = true;
  bool all_ran = true;
  for (uint32_t rate : options.rates) {
    const size_t firmware_bytes = options.FirmwareBytesFor(rate);
    // Each rate gets its own file set with its own firmware size. Its directory is removed when
    // the set goes out of scope at the end of the iteration.
    UpdateFileSet files;
    if (!files.Write(kFirmwareVersion, firmware_bytes, kLogicVersion, error)) {
      std::cerr << "zelvo-bench-update: cannot write the update files: " << error << '\n';
      return 2;
    }
    // The session looks for update files in the executable's directory, so that directory is
    // pointed at the files just written. It is reset to an empty path after the loop.
    zelvo::platform::SetExecutableDirectoryForTesting(files.directory());
    std::printf(
        "\nfirmware        ZV9SWDGD.%03u: %zu data bytes in %llu records, %llu bytes of "
        "S-records\n",
        kFirmwareVersion, firmware_bytes, Count(files.firmware_records()),
        Count(files.firmware_file_bytes()));
    std::printf("logic           SWDJED20.%03u: 134 rows of 240 fuses\n", kLogicVersion);
    // Flushed so the lines appear before the long runs begin even when stdout is buffered, and
    // again after each run.
    std::fflush(stdout);

    // Index 0 holds the record-by-record figures and index 1 the in-blocks figures. A way that is
    // skipped keeps ran false.
    RunFigures figures[2];
    for (bool fast : {false, true}) {
      // Only the ways the options select are run.
      if (fast ? !options.fast : !options.standard) continue;
      UpdateRunSettings settings;
      settings.sim_program = options.sim_program;
      settings.rate = rate;
      settings.fast = fast;
      settings.processing_ms = options.processing_ms;
      settings.processing_us_per_byte = options.processing_us_per_byte;
      settings.through_ser2net = options.through_ser2net;
      settings.firmware_version = kFirmwareVersion;
      settings.logic_version = kLogicVersion;
      UpdateRunResult run = RunUpdateBenchmark(settings);
      // A run that could not be made at all makes the exit status 2 rather than 1.
      if (!run.error.empty()) all_ran = false;
      // Report comes first in the && so it always runs and prints, even after an earlier run has
      // failed.
      all_passed = Report(settings, run, figures[fast ? 1 : 0]) && all_passed;
      std::fflush(stdout);
    }
    // The side-by-side comparison needs both ways at this rate.
    if (options.standard && options.fast) {
      all_passed = Compare(rate, firmware_bytes, figures[0], figures[1]) && all_passed;
    }
    std::fflush(stdout);
  }
  zelvo::platform::SetExecutableDirectoryForTesting("");
  // CPU time of the whole process: every run, file writing and reporting.
  CpuTime total = ProcessCpuTime();
  std::printf("\nthis process in all: CPU %.3f s (user %.3f + system %.3f)\n",
              Seconds(total.total_us()), Seconds(total.user_us), Seconds(total.system_us));
  std::printf("%s\n", all_passed ? "all targets met" : "targets missed");
  // Checked before the targets, so a run that could not be made yields 2 even when every other run
  // passed.
  if (!all_ran) return 2;
  return all_passed ? 0 : 1;
}
