#pragma once

#include <string>

#include "app/cli/cli_options.h"

namespace zelvo::cli {

// The options for a lab of boxes: --boxes, --expect-serial, --log, --name, --serial (history)
// and --same-ip. Takes the value of one of the value options into `options`; returns what is
// wrong with it, or an empty text.
std::string TakeLabOption(const std::string& name, const std::string& value, CliOptions& options);

// What is wrong with the lab options for the command given, or an empty text.
std::string CheckLabOptions(const CliOptions& options);

// The --help text of the history command.
std::string HistoryUsage();

}  // namespace zelvo::cli
