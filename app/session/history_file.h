#pragma once

#include <string>

#include "app/session/box_history.h"

namespace zelvo {

// Appends `record` to the history file at `path` as one line, with this machine's name and the
// user's filled in. Returns an empty text, else why the line could not be written; whatever
// happens, the command the line is about keeps its outcome.
std::string AppendToHistory(const std::string& path, HistoryRecord& record);

// The USB serial number of the adapter behind `device` (its path or its stable name), where the
// system knows one; empty otherwise.
std::string AdapterSerialOf(const std::string& device);

}  // namespace zelvo
