#pragma once

#include <cstdint>
#include <string>

#include "link/line_trace.h"

namespace zelvo::cli {

// One line of --trace: the milliseconds since `start_tick`, the direction, the command the bytes
// belong to where they show one, and the bytes in hex.
//   "      0 ms  -> wake-up: DB DE"                          the wake-up bytes
//   "     12 ms  -> Ping: 10 02 00 01 01 10 03 00"          a write (raw bytes as handed to the
//   port) "     15 ms  <- Ping: 00 01 01"                          a received frame (its message
//   bytes) "     40 ms  -> EraseFlashSector: 10 02 ..." "    215 ms  <- receive failed (-1002)" a
//   receive that brought no frame
std::string FormatTraceLine(const LineTraceEvent& event, uint32_t start_tick);

// The name of the loader command (or handshake step) that a traced write or received frame
// carries, read from its opcode; "wake-up" for the wake-up bytes; empty when the bytes show
// none (a broken or partial frame, an opcode the loader does not know).
std::string TraceCommandName(const LineTraceEvent& event);

}  // namespace zelvo::cli
