#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/session/port_target.h"
#include "platform/serial/port_names.h"

namespace zelvo {

// A table of boxes as a spreadsheet keeps it: a CSV file with a header row naming the columns,
// then one row per box. Only `port` is needed; the other columns may stand in any order.
inline constexpr const char* kBoxTableColumns[] = {
    "port", "speed", "serial", "ip", "mask", "gateway", "config_host", "config_file", "name"};
// Bounds against a file that is no table of boxes at all.
inline constexpr size_t kBoxTableMaxBytes = 1024 * 1024;
inline constexpr size_t kBoxTableMaxRows = 1000;

// One box's row: its line in the file and the cells that hold something, blanks around them
// taken off.
struct BoxTableRow {
  int line = 0;
  std::vector<std::pair<std::string, std::string>> cells;  // column, value
  // The value under `column`, empty when the cell is empty or the column missing.
  std::string Cell(const std::string& column) const;
};

struct BoxTableText {
  std::vector<BoxTableRow> rows;
  std::string error;  // "line 3, column 2: ...", or empty
  bool ok() const { return error.empty(); }
};

// Reads the table as spreadsheets write it: a UTF-8 byte-order mark, CR LF line ends, cells in
// double quotes (a doubled quote inside stands for one), blanks around cells, rows of empty
// cells, and ';' between cells when the header row has no ',' are all taken. Column names are
// matched in any letter case. The first thing wrong is named by its line and column.
BoxTableText ParseBoxTable(const std::string& text);

// What the command line gives for the cells a row leaves empty.
struct BoxDefaults {
  std::optional<int> speed_index;
  std::optional<std::string> serial;
  std::optional<std::string> box_ip_address;
  std::optional<std::string> subnet_mask;
  std::optional<std::string> default_gateway;
  std::optional<std::string> config_host_ip_address;
  std::optional<std::string> config_file_name;
};

// One box as the run will treat it: the row's values, else the defaults.
struct BoxPlan {
  int line = 0;
  std::string port;    // as written in the table
  PortTarget target;   // as it resolves
  std::string name;    // the row's name, or empty
  BoxDefaults values;  // the row's values over the defaults
};

struct BoxTableCheck {
  std::vector<BoxPlan> boxes;
  std::vector<std::string> refusals;  // each names its line; empty when the table may run
  bool ok() const { return refusals.empty(); }
};

// Checks the whole table before anything is sent: every port resolves (through `mapping`) and
// opens a device no other row opens; every speed is one of the link's; the addresses pass the
// dialog's own checks (at most 15 characters, the box IP address a valid address: "Invalid IP
// address!"; the other three, when given, addresses too); no box IP address stands twice. With
// `needs_box_ip` every row must end up with a box IP address.
BoxTableCheck CheckBoxTable(const BoxTableText& table, const BoxDefaults& defaults,
                            const platform::ComPortMap& mapping, bool needs_box_ip);

// The speed index (0 to 4) of "9600" ... "115200" or of "0" ... "4"; nullopt for anything else.
std::optional<int> SpeedIndexOfText(const std::string& text);

}  // namespace zelvo
