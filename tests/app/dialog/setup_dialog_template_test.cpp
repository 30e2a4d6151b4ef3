/*
 * Checks the setup dialog's control template. Every ID appears once, and only the controls a user
 * acts on are tab stops. Every control lies inside the dialog, and only drop-down lists carry
 * initial entries. The port and speed lists hold the entries that the dialog's indices select.
 */
#include "app/dialog/setup_dialog_template.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

using namespace platform::ui;

namespace ids = setup_dialog;

// Push buttons, the default button, edit boxes and drop-down lists count as inputs, while static
// texts and group boxes do not, so the test below requires tab stops on exactly these kinds.
bool IsInput(ControlKind kind) {
  return kind == ControlKind::kPushButton || kind == ControlKind::kDefaultPushButton ||
         kind == ControlKind::kEditBox || kind == ControlKind::kDropDownList;
}

TEST(SetupDialogTemplateTest, ControlsAreUniqueInsideTheDialogAndTabStopsAreTheInputs) {
  const DialogTemplate& t = SetupDialogTemplate();
  std::set<int> seen;
  int default_buttons = 0;
  for (const ControlTemplate& c : t.controls) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
    // Controls without an ID, such as group boxes, all share kNoControlId and are left out of the
    // duplicate check and the count below.
    if (c.id != kNoControlId) {
      EXPECT_TRUE(seen.insert(c.id).second) << "duplicate ID";
    }
    EXPECT_EQ(c.tab_stop, IsInput(c.kind));
    EXPECT_GE(c.rect.x, 0);
    EXPECT_GE(c.rect.y, 0);
    // Each control's right and bottom edges are compared with the dialog's own width and height,
    // so control rects are taken relative to the dialog's origin.
    EXPECT_LE(c.rect.x + c.rect.width, t.rect.width);
    EXPECT_LE(c.rect.y + c.rect.height, t.rect.height);
    // Entries are required on drop-down lists and forbidden on every other kind, so an empty list
    // or a button with entries both fail.
    EXPECT_EQ(c.init_entries.empty(), c.kind != ControlKind::kDropDownList);
    if (c.kind == ControlKind::kDefaultPushButton) {
      ++default_buttons;
      EXPECT_EQ(c.id, kIdOk);
      EXPECT_EQ(c.text, "Ok");
    }
    if (c.kind == ControlKind::kGroupBox) {
      EXPECT_EQ(c.id, kNoControlId);
    }
  }
  EXPECT_EQ(default_buttons, 1);
  EXPECT_EQ(seen.size(), 22u);  // 20 IDs of the logic, Ok and Cancel
  const ControlTemplate* status = t.Find(t.status_line_id);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->kind, ControlKind::kStatic);
  // Find never returns a control for kNoControlId, so controls without an ID cannot be reached by
  // ID.
  EXPECT_EQ(t.Find(kNoControlId), nullptr);
}

TEST(SetupDialogTemplateTest, ListEntriesMatchThePortNumbersAndSpeedIndices) {
  const DialogTemplate& t = SetupDialogTemplate();
  const ControlTemplate* ports = t.Find(ids::kPortList);
  ASSERT_NE(ports, nullptr);
  ASSERT_EQ(ports->init_entries.size(), 19u);
  // Entry i reads COM(i+1), so list index 0 is COM1 and index 18 is COM19.
  for (size_t i = 0; i < ports->init_entries.size(); ++i) {
    EXPECT_EQ(ports->init_entries[i], "COM" + std::to_string(i + 1));
  }
  const ControlTemplate* speeds = t.Find(ids::kSpeedList);
  ASSERT_NE(speeds, nullptr);
  // In this order index 4 is 115200 and index 0 is 9600.
  EXPECT_EQ(speeds->init_entries,
            (std::vector<std::string>{"9600", "19200", "38400", "57600", "115200"}));
}

}  // namespace
}  // namespace zelvo
