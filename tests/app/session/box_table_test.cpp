/*
 * Tests the box table. ParseBoxTable reads comma- or semicolon-separated text into rows of cells
 * keyed by lowercased header names, keeps each row's line number, and reports a malformed spot by
 * line and column. CheckBoxTable turns the parsed rows and the given BoxDefaults into one port
 * target and set of values per box. It collects every refusal, each with its line.
 * SpeedIndexOfText maps a link rate, or an index given directly, to a speed index. The local Check
 * helper runs both steps in order, so a parse error reaches the caller as a refusal.
 */
#include "app/session/box_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// As a spreadsheet saves it: a byte-order mark, CR LF, quoted cells (one with a comma and a
// doubled quote), blanks after values, and rows of empty cells at the end.
TEST(BoxTable, ReadsWhatASpreadsheetWrites) {
  const std::string text =
      "\xEF\xBB\xBFPort,IP ,serial,config_file,name\r\n"
      "\"/dev/ttyUSB0\",10.0.0.1 ,AAAA0001,\"a,b.cfg\",\"bench \"\"A\"\"\"\r\n"
      "  /dev/ttyUSB1 ,10.0.0.2,,,\r\n"
      ",,,,\r\n"
      "\r\n";
  // The byte-order mark is dropped and "IP " is trimmed and lowercased to "ip"; the quoted name
  // loses its outer quotes and its doubled quotes become single ones.
  BoxTableText table = ParseBoxTable(text);
  ASSERT_TRUE(table.ok()) << table.error;
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].line, 2);
  EXPECT_THAT(
      table.rows[0].cells,
      ElementsAre(Pair("port", "/dev/ttyUSB0"), Pair("ip", "10.0.0.1"), Pair("serial", "AAAA0001"),
                  Pair("config_file", "a,b.cfg"), Pair("name", "bench \"A\"")));
  EXPECT_EQ(table.rows[1].line, 3);
  // Empty cells are left out of a row, and the rows of empty cells at the end yield no box.
  EXPECT_THAT(table.rows[1].cells,
              ElementsAre(Pair("port", "/dev/ttyUSB1"), Pair("ip", "10.0.0.2")));
  // Cell returns an empty string for a column the row left empty.
  EXPECT_EQ(table.rows[1].Cell("serial"), "");

  // A spreadsheet set to a decimal comma separates its cells with ';'.
  BoxTableText semicolons = ParseBoxTable("port;ip\n/dev/ttyUSB0;10.0.0.1\n");
  ASSERT_TRUE(semicolons.ok()) << semicolons.error;
  EXPECT_EQ(semicolons.rows[0].Cell("ip"), "10.0.0.1");
}

TEST(BoxTable, AMalformedTableIsNamedByLineAndColumn) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"port,colour\n/dev/ttyUSB0,red\n", "line 1, column 2: unknown column 'colour'"},
      {"port,ip,IP\n", "line 1, column 3: the column 'ip' stands twice"},
      {"ip,serial\n10.0.0.1,A\n", "line 1: the header row has no 'port' column"},
      {"port,ip\nCOM1,10.0.0.1\nCOM2,\"10.0.0.2\n",
       "line 3, column 2: the quoted cell has no "
       "closing quote"},
      {"port,ip\n\"COM1\"x,10.0.0.1\n", "line 2, column 1: text after the closing quote"},
      {"port,ip\nCOM1,10.0\"0.1\n", "line 2, column 2: a quote inside a cell"},
      {"port,ip\nCOM1,10.0.0.1,extra\n", "line 2, column 3: 'extra' stands under no column"},
      {"port,ip\n,10.0.0.1\n", "line 2: the row has no port"},
      {"port\n", "the table has no box"},
      {"", "the table has no header row"},
  };
  // Columns count from 1. The duplicate column is found without regard to case ("ip" and "IP"). A
  // quote left open is reported where its cell starts. A header with no row under it is refused as
  // having no box.
  for (const auto& c : cases) {
    BoxTableText table = ParseBoxTable(c.text);
    EXPECT_FALSE(table.ok()) << c.text;
    EXPECT_THAT(table.error, HasSubstr(c.error)) << c.text;
    // A refused table yields no rows at all.
    EXPECT_TRUE(table.rows.empty());
  }
  // Text one byte over kBoxTableMaxBytes is refused for its size, before any header check that
  // would name an unknown column.
  EXPECT_THAT(ParseBoxTable(std::string(kBoxTableMaxBytes + 1, 'x')).error,
              HasSubstr("larger than"));
}

BoxTableCheck Check(const std::string& text, const BoxDefaults& defaults = {},
                    bool needs_box_ip = false) {
  return CheckBoxTable(ParseBoxTable(text), defaults, {}, needs_box_ip);
}

// The defaults fill only the cells a row leaves empty.
TEST(BoxTable, EachRowGetsItsOwnValuesAndTheDefaultsWhereItLeavesACellEmpty) {
  BoxDefaults defaults;
  defaults.speed_index = 4;
  defaults.subnet_mask = "255.255.255.0";
  defaults.box_ip_address = "10.9.9.9";
  BoxTableCheck check = Check(
      "port,speed,ip,mask,serial,name\n"
      "COM1,9600,10.0.0.1,,AAAA0001,one\n"
      "com2,,10.0.0.2,255.0.0.0,,\n",
      defaults, true);
  ASSERT_TRUE(check.ok()) << check.refusals.front();
  ASSERT_EQ(check.boxes.size(), 2u);
  // Port names ignore case, and COM1 and com2 give indexes 0 and 1.
  EXPECT_EQ(check.boxes[0].target.com_index, 0);
  EXPECT_EQ(check.boxes[1].target.com_index, 1);
  // The row's "9600" overrides the default index 4 and becomes index 0, the first rate.
  EXPECT_EQ(check.boxes[0].values.speed_index, 0);
  EXPECT_EQ(check.boxes[0].values.box_ip_address, "10.0.0.1");
  EXPECT_EQ(check.boxes[0].values.subnet_mask, "255.255.255.0");
  EXPECT_EQ(check.boxes[0].values.serial, "AAAA0001");
  EXPECT_EQ(check.boxes[0].name, "one");
  EXPECT_EQ(check.boxes[1].values.speed_index, 4);
  EXPECT_EQ(check.boxes[1].values.subnet_mask, "255.0.0.0");
  // An empty serial cell stays unset: the defaults supply no serial here.
  EXPECT_EQ(check.boxes[1].values.serial, std::nullopt);
}

TEST(BoxTable, EveryRefusalOfTheWholeTableNamesItsLine) {
  const struct {
    const char* text;
    bool needs_box_ip;
    std::vector<std::string> refusals;
  } cases[] = {
      {"port,ip\nCOM1,255.255.255.255\nCOM2,10.0.0.300\n",
       false,
       {"line 2: ip '255.255.255.255': Invalid IP address!",
        "line 3: ip '10.0.0.300': Invalid IP address!"}},
      {"port,ip,gateway\nCOM1,10.0.0.1,192.168.100.1000\n",
       false,
       {"line 2: gateway '192.168.100.1000': Please enter no more than 15 characters."}},
      {"port,mask\nCOM1,255.255.255.255\nCOM2,255.255.x.0\n",
       false,
       {"line 3: mask '255.255.x.0': Invalid IP address!"}},
      {"port,ip\nCOM1,10.0.0.1\nCOM2,10.0.0.2\nCOM3,010.000.000.001\n",
       false,
       {"line 4: box IP address 010.000.000.001 is line 2's as well"}},
      {"port,ip\nCOM1,10.0.0.1\nCOM2,\n",
       true,
       {"line 3: no box IP address: fill its ip cell, or give --ip"}},
      {"port,speed\nCOM1,14400\n",
       false,
       {"line 2: speed '14400': give 9600, 19200, 38400, 57600 or 115200, or 0 to 4"}},
      {"port\nnot-a-port\n", false, {"line 2: unknown port 'not-a-port'"}},
  };
  for (const auto& c : cases) {
    BoxTableCheck check = Check(c.text, {}, c.needs_box_ip);
    EXPECT_EQ(check.refusals, c.refusals) << c.text;
  }
  // One address from the command line for several rows would be two boxes at one address.
  BoxDefaults defaults;
  defaults.box_ip_address = "10.0.0.7";
  // A default IP reaches both rows, so the second row clashes with the first.
  EXPECT_EQ(Check("port\nCOM1\nCOM2\n", defaults, true).refusals,
            std::vector<std::string>{"line 3: box IP address 10.0.0.7 is line 2's as well"});
  // Two names of one port.
  BoxTableCheck twice = Check("port,ip\nCOM1,10.0.0.1\nCOM2,10.0.0.2\ncom1,10.0.0.3\n");
  ASSERT_EQ(twice.refusals.size(), 1u);
  EXPECT_THAT(twice.refusals[0], HasSubstr("line 4: port 'com1' opens "));
  EXPECT_THAT(twice.refusals[0], HasSubstr(" as line 2 does"));
  // A malformed table is refused as it was read.
  EXPECT_THAT(Check("port,x\n").refusals, ElementsAre(HasSubstr("line 1, column 2")));
}

TEST(BoxTable, SpeedsAreTheLinksRatesOrTheirIndex) {
  // The five rates map to indexes 0 to 4 in ascending order; a digit from 0 to 4 is taken as the
  // index itself, so 5 and any other number are refused.
  EXPECT_EQ(SpeedIndexOfText("115200"), 4);
  EXPECT_EQ(SpeedIndexOfText("9600"), 0);
  EXPECT_EQ(SpeedIndexOfText("3"), 3);
  EXPECT_EQ(SpeedIndexOfText("5"), std::nullopt);
  EXPECT_EQ(SpeedIndexOfText("fast"), std::nullopt);
  EXPECT_EQ(SpeedIndexOfText("1152000"), std::nullopt);
}

}  // namespace
}  // namespace zelvo
