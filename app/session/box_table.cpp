/*
 * Turns the text of a box table into rows, and then into one plan per box with every problem
 * listed. ParseBoxTable runs ReadRows, which splits the text into lines, picks the separator from
 * the header, checks the header's names and cuts each data row with SplitCells. A refused table
 * keeps only its first error and no rows. CheckBoxTable then lays each row's filled cells over the
 * command-line defaults, resolves the port, checks speed, addresses and serial, and last compares
 * boxes pairwise for a shared device or box IP address. Unlike parsing, checking goes on after a
 * problem, so every refusal is reported at once.
 */
#include "app/session/box_table.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>

#include "app/session/box_session.h"
#include "link/serial_channel.h"
#include "netsetup/ip_address.h"
#include "platform/ui/data_exchange.h"

namespace zelvo {
namespace {

// Works byte by byte. The cast to unsigned char keeps bytes of 0x80 and above from reaching
// tolower as negative values.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Only spaces and tabs are taken off, so a '\r' stays; line ends lose their '\r' in ReadRows
// before any cell is cut.
std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string Where(int line, size_t column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column + 1);
}

// Splits one line into its cells. Returns an error naming the line and column, or empty.
std::string SplitCells(const std::string& line, int number, char separator,
                       std::vector<std::string>& cells) {
  // Each cell ends at the next separator or at the line's end, and the line's end always adds one
  // more cell. So "a," gives two cells, "a" and "", and an empty line gives one empty cell.
  cells.clear();
  size_t at = 0;
  for (;;) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    std::string cell;
    // A quoted cell may hold the separator, and "" inside it stands for one quote: "say ""hi"""
    // yields say "hi".
    if (at < line.size() && line[at] == '"') {
      ++at;
      for (;;) {
        if (at >= line.size()) {
          return Where(number, cells.size()) + ": the quoted cell has no closing quote";
        }
        if (line[at] == '"') {
          if (at + 1 < line.size() && line[at + 1] == '"') {
            cell += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        cell += line[at++];
      }
      while (at < line.size() && IsBlank(line[at])) ++at;
      // After the closing quote only blanks may come before the separator or the line's end.
      // Anything else is refused rather than joined to the cell.
      if (at < line.size() && line[at] != separator) {
        return Where(number, cells.size()) + ": text after the closing quote";
      }
      cell = Trim(cell);
    } else {
      // The error column is the index of the cell being read, cells.size(), taken before the cell
      // is pushed.
      size_t end = line.find(separator, at);
      if (end == std::string::npos) end = line.size();
      cell = Trim(line.substr(at, end - at));
      if (cell.find('"') != std::string::npos) {
        return Where(number, cells.size()) + ": a quote inside a cell that does not begin with one";
      }
      at = end;
    }
    cells.push_back(cell);
    // The loop ends only here, after the last cell; otherwise the separator is stepped over and
    // the next cell begins.
    if (at >= line.size()) return "";
    ++at;  // the separator
  }
}

// Names are compared exactly, so callers lower-case the header cell first.
bool IsKnownColumn(const std::string& name) {
  return std::any_of(std::begin(kBoxTableColumns), std::end(kBoxTableColumns),
                     [&](const char* known) { return name == known; });
}

std::string KnownColumnsText() {
  std::string text;
  for (const char* name : kBoxTableColumns) text += (text.empty() ? "" : ", ") + std::string(name);
  return text;
}

}  // namespace

// The first pair with that column wins. ReadRows never stores two pairs for one column, since it
// refuses duplicate header names.
std::string BoxTableRow::Cell(const std::string& column) const {
  for (const auto& [name, value] : cells) {
    if (name == column) return value;
  }
  return "";
}

namespace {

BoxTableText ReadRows(const std::string& text) {
  BoxTableText table;
  // Checked before anything is copied. With the limit at 1024 * 1024 bytes, the message reads 1024
  // KiB.
  if (text.size() > kBoxTableMaxBytes) {
    table.error = "the table is larger than " + std::to_string(kBoxTableMaxBytes / 1024) +
                  " KiB: is it a table of boxes?";
    return table;
  }
  std::string body = text;
  // A leading three-byte UTF-8 byte-order mark is dropped so that it does not stick to the first
  // column name.
  if (body.rfind("\xEF\xBB\xBF", 0) == 0) body.erase(0, 3);

  std::vector<std::string> lines;
  // The `<=` makes a text ending in '\n' yield a final empty line, and makes an empty text yield
  // one empty line; both are later skipped.
  for (size_t start = 0; start <= body.size();) {
    size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }

  std::vector<std::string> columns;
  char separator = ',';
  std::vector<std::string> cells;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    // Until a header has been read, blank lines are skipped, and the first non-blank line becomes
    // the header.
    if (columns.empty()) {
      if (Trim(lines[i]).empty()) continue;  // blank lines before the header
      // The separator is chosen once, from the header, and data rows are split the same way. ';'
      // is used only when the header has no ',' but has a ';': "port;speed" reads with ';', while
      // "port;a,b" keeps ','.
      if (lines[i].find(',') == std::string::npos && lines[i].find(';') != std::string::npos) {
        separator = ';';
      }
      if (std::string error = SplitCells(lines[i], number, separator, cells); !error.empty()) {
        table.error = error;
        return table;
      }
      // Empty header cells keep their place as "" in `columns`, so positions stay aligned with the
      // data cells. Anything written under such a column is refused below.
      for (size_t c = 0; c < cells.size(); ++c) {
        std::string name = Lower(cells[c]);
        if (!name.empty() && !IsKnownColumn(name)) {
          table.error = Where(number, c) + ": unknown column '" + cells[c] + "' (the columns are " +
                        KnownColumnsText() + ")";
          return table;
        }
        if (!name.empty() && std::find(columns.begin(), columns.end(), name) != columns.end()) {
          table.error = Where(number, c) + ": the column '" + name + "' stands twice";
          return table;
        }
        columns.push_back(name);
      }
      // Checked after the whole header is read, so a missing 'port' is reported even when every
      // other name is fine.
      if (std::find(columns.begin(), columns.end(), "port") == columns.end()) {
        table.error = "line " + std::to_string(number) + ": the header row has no 'port' column";
        return table;
      }
      continue;
    }
    if (std::string error = SplitCells(lines[i], number, separator, cells); !error.empty()) {
      table.error = error;
      return table;
    }
    BoxTableRow row;
    row.line = number;
    // Empty cells are dropped. A filled cell past the last header column, or under an empty header
    // cell, is an error naming its column.
    for (size_t c = 0; c < cells.size(); ++c) {
      if (cells[c].empty()) continue;
      if (c >= columns.size() || columns[c].empty()) {
        table.error = Where(number, c) + ": '" + cells[c] + "' stands under no column";
        return table;
      }
      row.cells.emplace_back(columns[c], cells[c]);
    }
    // A row with no filled cell is skipped entirely, and so is the trailing empty line.
    if (row.cells.empty()) continue;  // a row of empty cells, as spreadsheets leave them
    if (row.Cell("port").empty()) {
      table.error = "line " + std::to_string(number) + ": the row has no port";
      return table;
    }
    // Checked before the push, so exactly kBoxTableMaxRows rows are accepted and the next filled
    // row is refused.
    if (table.rows.size() == kBoxTableMaxRows) {
      table.error = "line " + std::to_string(number) + ": more than " +
                    std::to_string(kBoxTableMaxRows) + " boxes";
      return table;
    }
    table.rows.push_back(std::move(row));
  }
  // A text with only blank lines has no header, and a header without data rows has no box; either
  // way the table is refused.
  if (columns.empty()) {
    table.error = "the table has no header row (its columns: " + KnownColumnsText() + ")";
  } else if (table.rows.empty()) {
    table.error = "the table has no box";
  }
  return table;
}

}  // namespace

BoxTableText ParseBoxTable(const std::string& text) {
  BoxTableText table = ReadRows(text);
  // Clearing the rows means a caller gets either a full table or an error with nothing else.
  if (!table.ok()) table.rows.clear();  // nothing of a refused table is used
  return table;
}

// At most six digits are taken, so stoul cannot overflow, and signs, blanks and decimals are
// refused. A value below SpeedTable's length is read as an index, so "2" gives 2. A larger value
// must equal an entry of SpeedTable and gives that entry's position; anything else is nullopt.
std::optional<int> SpeedIndexOfText(const std::string& text) {
  if (text.empty() || text.size() > 6 ||
      !std::all_of(text.begin(), text.end(),
                   [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return std::nullopt;
  }
  const unsigned long value = std::stoul(text);
  if (value < std::size(SpeedTable)) return static_cast<int>(value);
  for (size_t i = 0; i < std::size(SpeedTable); ++i) {
    if (value == SpeedTable[i]) return static_cast<int>(i);
  }
  return std::nullopt;
}

BoxTableCheck CheckBoxTable(const BoxTableText& table, const BoxDefaults& defaults,
                            const platform::ComPortMap& mapping, bool needs_box_ip) {
  BoxTableCheck check;
  // A refused table becomes a single refusal and no boxes.
  if (!table.ok()) {
    check.refusals.push_back(table.error);
    return check;
  }
  for (const BoxTableRow& row : table.rows) {
    const std::string at = "line " + std::to_string(row.line) + ": ";
    BoxPlan box;
    box.line = row.line;
    box.port = row.Cell("port");
    box.name = row.Cell("name");
    // Defaults go in first. `take` then overwrites a value only when the row's cell is filled, so
    // an empty cell keeps the command line's value.
    box.values = defaults;
    auto take = [&](const char* column, std::optional<std::string>& value) {
      if (std::string cell = row.Cell(column); !cell.empty()) value = cell;
    };
    take("serial", box.values.serial);
    take("ip", box.values.box_ip_address);
    take("mask", box.values.subnet_mask);
    take("gateway", box.values.default_gateway);
    take("config_host", box.values.config_host_ip_address);
    take("config_file", box.values.config_file_name);

    // An unresolved port is refused, but the box is still kept with its target as constructed, so
    // the remaining checks still run on its row.
    if (std::optional<PortTarget> target = ResolvePort(box.port, mapping)) {
      box.target = *target;
    } else {
      check.refusals.push_back(at + "unknown port '" + box.port + "'");
    }
    // A speed cell overrides the default's speed index. An unreadable one leaves the index nullopt
    // and adds a refusal.
    if (std::string speed = row.Cell("speed"); !speed.empty()) {
      box.values.speed_index = SpeedIndexOfText(speed);
      if (!box.values.speed_index) {
        check.refusals.push_back(at + "speed '" + speed +
                                 "': give 9600, 19200, 38400, 57600 or 115200, or 0 to 4");
      }
    }
    // These pointers into box.values stay valid because the box is moved into check.boxes only
    // after all of its checks.
    const std::pair<const char*, const std::optional<std::string>*> addresses[] = {
        {"ip", &box.values.box_ip_address},
        {"config_host", &box.values.config_host_ip_address},
        {"mask", &box.values.subnet_mask},
        {"gateway", &box.values.default_gateway},
    };
    for (const auto& [column, value] : addresses) {
      if (!*value) continue;
      const std::string& text = **value;
      if (text.size() > kAddressChars) {
        check.refusals.push_back(at + column + " '" + text +
                                 "': " + platform::ui::TooManyCharactersText(kAddressChars));
      } else if (ParseIpAddress(text) == kInvalidIpAddress &&
                 (std::string(column) == "ip" || text != "255.255.255.255")) {
        check.refusals.push_back(at + column + " '" + text + "': " + kInvalidIpAddressText);
      }
    }
    // Checked after the defaults are merged, so either the row or --ip may supply the address.
    if (needs_box_ip && !box.values.box_ip_address) {
      check.refusals.push_back(at + "no box IP address: fill its ip cell, or give --ip");
    }
    // The length counts bytes, whether the serial came from the row or from the defaults.
    if (box.values.serial && box.values.serial->size() > 10) {
      check.refusals.push_back(at + "serial '" + *box.values.serial +
                               "': a box's serial number has at most 10 characters");
    }
    check.boxes.push_back(std::move(box));
  }

  // Two rows on one device, or two boxes that would answer at one address.
  for (size_t i = 0; i < check.boxes.size(); ++i) {
    // Each box is compared only with earlier boxes. The break after the first match gives a box at
    // most one device refusal, naming the first earlier row that shares its device.
    for (size_t j = 0; j < i; ++j) {
      const BoxPlan& a = check.boxes[j];
      const BoxPlan& b = check.boxes[i];
      // An empty device is never compared, so it cannot clash here.
      if (!a.target.device.empty() && a.target.device == b.target.device) {
        check.refusals.push_back("line " + std::to_string(b.line) + ": port '" + b.port +
                                 "' opens " + b.target.device + " as line " +
                                 std::to_string(a.line) + " does");
        break;
      }
    }
    for (size_t j = 0; j < i; ++j) {
      const BoxPlan& a = check.boxes[j];
      const BoxPlan& b = check.boxes[i];
      // Addresses are compared as parsed values, not as text. A box whose own address does not
      // parse is skipped here, since it was already refused above.
      if (!a.values.box_ip_address || !b.values.box_ip_address) continue;
      const uint32_t address = ParseIpAddress(*b.values.box_ip_address);
      if (address != kInvalidIpAddress && address == ParseIpAddress(*a.values.box_ip_address)) {
        check.refusals.push_back("line " + std::to_string(b.line) + ": box IP address " +
                                 *b.values.box_ip_address + " is line " + std::to_string(a.line) +
                                 "'s as well");
        break;
      }
    }
  }
  return check;
}

}  // namespace zelvo
