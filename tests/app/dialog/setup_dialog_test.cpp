/*
 * Drives the setup dialog through each command against a simulated box on COM1. It checks what the
 * headless window shows: status texts, message boxes, control texts and which buttons are enabled.
 * It also checks the requests the box carried out and what its flash and logic hold. The fixture
 * fills the dialog with document values, and Open initialises it and clears the recorded events.
 * OpenAndConnect also connects and clears the box's request log, so a test counts only its own
 * command's traffic. Update files are made in the test's UpdateDir before Initialise, which is
 * when the dialog reads the newest versions.
 */
#include "app/dialog/setup_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/dialog/setup_dialog_template.h"
#include "app/session/box_history.h"
#include "app/session/sha256.h"
#include "firmware/firmware_update.h"
#include "firmware/update_files.h"
#include "link/serial_channel.h"
#include "platform/serial/port_names.h"
#include "platform/ui/headless_dialog_window.h"
#include "tests/support/box_contents.h"
#include "tests/support/box_fixture.h"
#include "tests/support/dialog_values.h"
#include "tests/support/temp_directory.h"
#include "tests/support/update_dir.h"

namespace zelvo {
namespace {

namespace id = zelvo::setup_dialog;
using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::RecordingFeedback;
using Texts = std::vector<std::string>;

// The dialog on a headless window, COM1 wired to a simulated box, update files in a directory
// of the test's own. The values are those a document would copy in.
class SetupDialogTest : public testing::BoxFixture {
 protected:
  // window_ is built from the real template and then handed to dlg_. The progress percent is reset
  // so that a value left by an earlier test does not carry into this one.
  SetupDialogTest() : window_(zelvo::SetupDialogTemplate()), dlg_(window_) {
    ResetLastProgressPercentForTesting();
    testing::FillDialogValues(dlg_);
  }

  void Open() {
    // Initialise alone makes no connection, and the events it records are cleared so Messages and
    // Statuses start empty.
    dlg_.Initialise();
    window_.ClearEvents();
  }
  void OpenAndConnect() {
    Open();
    dlg_.OnConnect();
    // An ASSERT in a helper ends only the helper, not the calling test, and the last status is
    // printed to show why the connect failed.
    ASSERT_TRUE(dlg_.connected()) << window_.recorder().status();
    window_.ClearEvents();
    box_.ClearRequests();
  }

  // The control must exist in the template, since FindControl's result is used without a check.
  std::string Text(int control) { return window_.FindControl(control)->GetWindowText(); }
  bool Enabled(int control) { return window_.FindControl(control)->IsWindowEnabled(); }
  // Connect, Current, Update, Transmit, Erase.
  std::vector<bool> Buttons() {
    // The order follows the comment above, so {true, false, false, false, false} means that only
    // Connect is enabled.
    return {Enabled(id::kConnectButton), Enabled(id::kCurrentButton), Enabled(id::kUpdateButton),
            Enabled(id::kTransmitButton), Enabled(id::kEraseButton)};
  }
  Texts Messages() const { return window_.MessageTexts(); }
  // The Update passed without a message, and the box holds the firmware and its marker.
  void ExpectUpdatePassedWith(const tools::FirmwareImage& firmware) {
    EXPECT_EQ(window_.recorder().status(), "Updating firmware and logic passed!");
    // The streamed Messages()[0] is evaluated only when the expectation fails, which is exactly
    // when at least one message exists.
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(box_.flash().Read(firmware.address, firmware.data.size()), firmware.data);
    // The four bytes at 0x01040000 are the marker, and the firmware records follow from
    // 0x01040004, as counted in the fast-update test.
    EXPECT_EQ(box_.flash().Read(0x01040000, 4), (std::vector<uint8_t>{0xAA, 0x55, 0x55, 0xAA}));
  }
  Texts Statuses() const { return window_.StatusTexts(); }
  // Every message box was shown with the cursor at the command's own level or above none.
  void ExpectCursorBackToNormal() { EXPECT_EQ(window_.WaitCursorLevel(), 0); }
  // Counts the requests with this opcode letter that the box carried out since the last
  // ClearRequests.
  long Count(uint8_t opcode) const {
    return std::count_if(box_.requests().begin(), box_.requests().end(),
                         [&](const auto& r) { return r.opcode == opcode; });
  }
  // Gives the opcodes in the order the box carried them out, for tests that check the whole
  // sequence.
  std::vector<uint8_t> Opcodes() const {
    std::vector<uint8_t> ops;
    for (const auto& r : box_.requests()) ops.push_back(r.opcode);
    return ops;
  }

  // Constructed before window_ and dlg_ and destroyed after them.
  testing::UpdateDir updates_;
  platform::ui::HeadlessDialogWindow window_;
  // Must stay declared after window_, because the constructor passes window_ to it and members are
  // initialised in declaration order.
  CSetupDlg dlg_;
};

// Files for 1.05 and 0.12 show as newest, and the box's versions stay unknown until a connect. The
// list selections come from the filled document values: port index 0 and speed index 4.
TEST_F(SetupDialogTest, OpeningShowsTheNewestFilesAndOnlyConnectEnabled) {
  updates_.Firmware(105);
  updates_.Logic(12);
  dlg_.Initialise();
  // Initialise itself sets no status text.
  EXPECT_EQ(window_.recorder().status(), "");
  EXPECT_EQ(Text(id::kFirmwareNewestDisplay), "1.05");
  EXPECT_EQ(Text(id::kLogicNewestDisplay), "0.12");
  for (int display :
       {id::kLoaderCurrentDisplay, id::kFirmwareCurrentDisplay, id::kLogicCurrentDisplay}) {
    EXPECT_EQ(Text(display), "unknown");
  }
  EXPECT_EQ(Text(id::kSerialNumberDisplay), "");
  EXPECT_EQ(Text(id::kMacAddressDisplay), "");
  EXPECT_EQ(Text(id::kBoxIpAddressEdit), "192.168.1.10");
  EXPECT_EQ(window_.FindList(id::kPortList)->GetCurSel(), 0);
  EXPECT_EQ(window_.FindList(id::kSpeedList)->GetCurSel(), 4);
  EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false, false, false}));
}

TEST_F(SetupDialogTest, ConnectShowsTheBoxAndEnablesItsCommands) {
  updates_.Firmware(105);
  updates_.Logic(12);
  box_.set_serial("1234567890");
  box_.set_loader_version(123);
  // The box holds firmware 1.04 and logic 0.12, so its firmware is older than the 1.05 file.
  testing::GiveBoxVersions(box_, 104, 12);
  Open();
  dlg_.OnConnect();
  EXPECT_EQ(Statuses(),
            (Texts{"Connecting to ZELVO Loader ...", "Connecting to ZELVO Loader passed!"}));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Text(id::kSerialNumberDisplay), "1234567890");
  EXPECT_EQ(Text(id::kMacAddressDisplay), "0A1B2C123456");
  // Raw versions are shown divided by 100: loader 123 becomes 1.23, firmware 104 becomes 1.04 and
  // logic 12 becomes 0.12.
  EXPECT_EQ(Text(id::kLoaderCurrentDisplay), "1.23");
  EXPECT_EQ(Text(id::kFirmwareCurrentDisplay), "1.04");
  EXPECT_EQ(Text(id::kLogicCurrentDisplay), "0.12");
  // After a connect, Connect is disabled and the four box commands are enabled. Update is enabled
  // here because a newer firmware file exists.
  EXPECT_EQ(Buttons(), (std::vector<bool>{false, true, true, true, true}));
  EXPECT_TRUE(SerialChannel::OpenFlag());
  ExpectCursorBackToNormal();
}

// With no update files, both newest versions stay unknown, and Update is not enabled even after a
// connect.
TEST_F(SetupDialogTest, NoFilesAndABoxWithoutVersionsLeaveUpdateDisabled) {
  OpenAndConnect();
  EXPECT_EQ(Text(id::kFirmwareNewestDisplay), "unknown");
  EXPECT_EQ(Text(id::kLogicNewestDisplay), "unknown");
  EXPECT_FALSE(Enabled(id::kUpdateButton));
}

TEST_F(SetupDialogTest, ConnectWithNoBoxMakesTenAttemptsThenGivesUp) {
  // A silent box never answers: each of the ten attempts opens the port once, and the port is
  // closed again after the last.
  box_.faults().silent = true;
  Open();
  dlg_.OnConnect();
  EXPECT_EQ(line_.opens(), 10);
  EXPECT_FALSE(line_.is_open());
  EXPECT_EQ(Messages(), Texts{"Cannot connect to ZELVO loader!"});
  EXPECT_EQ(window_.recorder().status(), "Connecting to ZELVO loader failed!");
  EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false, false, false}));
  const auto& events = window_.events();
  auto message = std::find_if(events.begin(), events.end(), [](const auto& e) {
    return e.kind == RecordingFeedback::Kind::kMessage;
  });
  ASSERT_NE(message, events.end());
  EXPECT_EQ(message->cursor_level, 0) << "the wait cursor ends before the message box";
  EXPECT_EQ(message->caption, "zelvoGDB Setup");
}

// With set_explain_connect_failure, the message adds a blank line, then the port with its device
// path and the cause the link found, ending in a full stop.
TEST_F(SetupDialogTest, FailedConnectSaysWhatTheLinkFoundOutWhenAsked) {
  struct Case {
    const char* name;
    void (*arrange)(sim::Box&);
    std::string cause;
  };
  const Case cases[] = {
      {"silent box", [](sim::Box& box) { box.faults().silent = true; },
       "no ZELVO9 loader answered on it at any speed"},
      {"identity reply with another letter",
       [](sim::Box& box) { box.faults().identity_letter = 'D'; },
       "identity reply was not understood"},
      {"box not in its loader", [](sim::Box& box) { box.faults().loader_checks_in_setting = 10; },
       "is not in its loader"},
  };
  // The port is named in its \\.\COM1 form and mapped to the platform's device path, which the
  // message must contain.
  const std::string device = "COM1 (" + platform::DevicePathForPortName("\\\\.\\COM1") + ")";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh box so that one case's faults do not carry into the next.
    box_ = sim::Box();
    c.arrange(box_);
    dlg_.set_explain_connect_failure(true);
    Open();
    dlg_.OnConnect();
    ASSERT_EQ(Messages().size(), 1u);
    const std::string message = Messages()[0];
    // rfind from position 0 returns 0 only when the message begins with this text.
    EXPECT_EQ(message.rfind("Cannot connect to ZELVO loader!\n\n", 0), 0u) << message;
    EXPECT_NE(message.find(device), std::string::npos) << message;
    EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    EXPECT_EQ(message.back(), '.');
    EXPECT_EQ(window_.recorder().status(), "Connecting to ZELVO loader failed!");
  }
}

// Loader version 0 is reported as no ZELVO9 connected, and no further attempts follow the first
// one.
TEST_F(SetupDialogTest, BoxWithLoaderVersionZeroEndsAfterOneAttempt) {
  box_.set_loader_version(0);
  Open();
  dlg_.OnConnect();
  EXPECT_EQ(line_.opens(), 1);
  EXPECT_FALSE(line_.is_open());
  EXPECT_EQ(Messages(), Texts{"There is no ZELVO9 connected!"});
  EXPECT_EQ(window_.recorder().status(), "Connecting to ZELVO loader failed!");
  EXPECT_TRUE(Enabled(id::kConnectButton));
}

TEST_F(SetupDialogTest, NoPortSelectedFailsEveryAttempt) {
  dlg_.port_index = 65535;  // from a document: no entry selected
  Open();
  dlg_.OnConnect();
  // The dialog turns 65535 into -1, no selection, and then opens no port at all, yet the command
  // still ends with the usual connect message.
  EXPECT_EQ(dlg_.port_index, -1);
  EXPECT_EQ(line_.opens(), 0);
  EXPECT_EQ(Messages(), Texts{"Cannot connect to ZELVO loader!"});
}

TEST_F(SetupDialogTest, BoxIpAddressIsCheckedBeforeConnectTransmitAndOk) {
  // A broadcast address, an empty text and one with a trailing space are each refused before any
  // port is opened. Connect and Transmit each show their own message and set no status.
  for (const char* bad : {"255.255.255.255", "", "10.0.0.1 "}) {
    SCOPED_TRACE(bad);
    dlg_.box_ip_address = bad;
    Open();
    dlg_.OnConnect();
    dlg_.OnTransmit();
    EXPECT_EQ(Messages(), (Texts{"Invalid IP address!", "Invalid IP address!"}));
    // events()[0] is the first message, the one from Connect.
    EXPECT_EQ(window_.events()[0].icon, MessageIcon::kExclamation);
    EXPECT_TRUE(Statuses().empty());
    EXPECT_EQ(line_.opens(), 0);
  }
  // Leading zeros in each part are accepted, so this address connects.
  dlg_.box_ip_address = "010.000.000.001";
  Open();
  dlg_.OnConnect();
  EXPECT_TRUE(dlg_.connected());
}

TEST_F(SetupDialogTest, UpdateOfTheFirmwareAloneWhenTheLogicIsCurrent) {
  tools::FirmwareImage image = updates_.Firmware(105);
  updates_.Logic(12);
  // The box already holds logic 0.12, so only the firmware part runs: it starts with the flash
  // erase, and no 'l' request is sent.
  testing::GiveBoxVersions(box_, 104, 12);
  OpenAndConnect();
  ASSERT_TRUE(Enabled(id::kUpdateButton));
  dlg_.OnUpdate();
  Texts statuses = Statuses();
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), "Firmware: Erasing Flash ...");
  EXPECT_EQ(statuses.back(), "Updating firmware and logic passed!");
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Firmware: Programming Flash ... passed!"),
            statuses.end());
  EXPECT_EQ(Count('l'), 0) << "no logic programmed";
  EXPECT_EQ(Text(id::kFirmwareCurrentDisplay), "1.05");
  // Once the firmware matches the newest file, Update is disabled again.
  EXPECT_FALSE(Enabled(id::kUpdateButton));
  EXPECT_EQ(box_.flash().Read(image.address, image.data.size()), image.data);
  ExpectCursorBackToNormal();
}

TEST_F(SetupDialogTest, FullUpdateLeavesTheBoxHoldingTheFilesAndReportsTheNewVersions) {
  tools::FirmwareImage firmware = updates_.Firmware(105, 16 * 1024);
  tools::LogicImage logic = updates_.Logic(12);
  OpenAndConnect();
  dlg_.OnUpdate();
  ExpectUpdatePassedWith(firmware);
  // The logic image has 134 rows, and the ASSERT stops at the first row that differs, naming it.
  for (int row = 0; row < 134; ++row) ASSERT_EQ(box_.logic().row(row), logic.rows[row]) << row;
  EXPECT_EQ(Text(id::kFirmwareCurrentDisplay), "1.05");
  EXPECT_EQ(Text(id::kLogicCurrentDisplay), "0.12");
  EXPECT_FALSE(Enabled(id::kUpdateButton));
  ExpectCursorBackToNormal();
}

TEST_F(SetupDialogTest, FastUpdateWritesTheSameFlashInBlocks) {
  tools::FirmwareImage firmware = updates_.Firmware(105, 16 * 1024);
  updates_.Logic(12);
  // Fast update is off until UseFastUpdate turns it on.
  EXPECT_FALSE(dlg_.fast_update());
  dlg_.UseFastUpdate(true);
  OpenAndConnect();
  dlg_.OnUpdate();
  ExpectUpdatePassedWith(firmware);
  // 512 records of 32 bytes from 0x01040004: 511 in 12 blocks, the last one (across 0x01044000)
  // alone, and the marker; not 513 requests.
  EXPECT_EQ(Count('h'), 14);
  EXPECT_EQ(Text(id::kFirmwareCurrentDisplay), "1.05");
  EXPECT_EQ(Text(id::kLogicCurrentDisplay), "0.12");
}

TEST_F(SetupDialogTest, FastUpdateOnALoaderThatDoesNotTakeLargeBlocksPassesRecordByRecord) {
  const tools::FirmwareImage firmware = updates_.Firmware(105, 4096);
  updates_.Logic(12);
  // The box keeps only 256 bytes of each block. The first block is read back once ('e'), and the
  // dialog reports the fallback once. It then erases the sectors again ('g' six times in all) and
  // writes record by record.
  box_.faults().keeps_block_bytes = 256;
  dlg_.UseFastUpdate(true);
  OpenAndConnect();
  dlg_.OnUpdate();
  ExpectUpdatePassedWith(firmware);
  Texts statuses = Statuses();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(),
                       "Firmware: The loader does not take large blocks, programming record by "
                       "record ..."),
            1);
  EXPECT_EQ(Count('g'), 6) << "erased again before the records";
  EXPECT_EQ(Count('e'), 1) << "the first block read back, once";
  EXPECT_EQ(Text(id::kFirmwareCurrentDisplay), "1.05");
  ExpectCursorBackToNormal();
}

TEST_F(SetupDialogTest, BoxNeedingTheOtherLogicFileFailsWhenItIsMissing) {
  updates_.Logic(12);  // SWDJED20.012 only
  // This serial makes the box need the other logic file, SWDJED21, which does not exist yet. The
  // command therefore fails before any flash is touched, and both versions read unknown.
  box_.set_serial("123456789C");
  OpenAndConnect();
  dlg_.OnUpdate();
  EXPECT_EQ(Messages(), Texts{"Logic: Cannot open JEDEC file!"});
  EXPECT_EQ(window_.recorder().status(), "Updating firmware and logic failed!");
  EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{'i'})) << "only access off, nothing erased";
  EXPECT_EQ(box_.requests()[0].payload, std::vector<uint8_t>{0});
  EXPECT_EQ(Text(id::kFirmwareCurrentDisplay), "unknown");
  EXPECT_EQ(Text(id::kLogicCurrentDisplay), "unknown");

  // Once SWDJED21 exists, the same Update passes on the same connection.
  updates_.Logic(12, "SWDJED21");
  window_.ClearEvents();
  dlg_.OnUpdate();
  EXPECT_EQ(window_.recorder().status(), "Updating firmware and logic passed!");
}

TEST_F(SetupDialogTest, UpdateWithNothingToDoOnlyReadsTheIdentity) {
  updates_.Firmware(105);
  updates_.Logic(12);
  testing::GiveBoxVersions(box_, 105, 12);
  OpenAndConnect();
  dlg_.OnUpdate();
  // With both versions current, Update only reads the box ('r' then 'd') and writes nothing,
  // showing a single status.
  EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{'r', 'd'}));
  EXPECT_EQ(Statuses(), Texts{"Updating firmware and logic passed!"});
}

TEST_F(SetupDialogTest, FailedFirmwareUpdateStopsBeforeTheLogic) {
  updates_.Firmware(105);
  updates_.Logic(12);
  // The sector at 0x01080000 cannot be erased. The firmware part fails after two 'g' requests, no
  // logic request follows, and Update stays enabled for another try.
  box_.faults().failing_erase_sectors.insert(0x01080000);
  OpenAndConnect();
  dlg_.OnUpdate();
  EXPECT_EQ(Messages(), Texts{"Firmware update failed!"});
  EXPECT_EQ(Statuses(), (Texts{"Firmware: Erasing Flash ...", "Firmware: Erasing Flash ... failed!",
                               "Updating firmware and logic failed!"}));
  EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{'g', 'g'}));
  EXPECT_TRUE(Enabled(id::kUpdateButton));
}

TEST_F(SetupDialogTest, UnreadableUpdateFileFailsTheUpdateWithOneMessage) {
  // Reading a process's memory file from offset 0 fails with an input/output error.
  for (const char* name : {"ZV9SWDGD.105", "SWDJED20.012"}) {
    SCOPED_TRACE(name);
    testing::UpdateDir updates;
    updates.Firmware(104);
    updates.Logic(11);
    std::error_code linked;
    // The named update file is replaced by a link to /proc/self/mem, so the file exists but
    // reading it fails.
    std::filesystem::create_symlink("/proc/self/mem", std::filesystem::path(updates.path()) / name,
                                    linked);
    // Where no such link can be made, the test is skipped rather than failed.
    if (linked) GTEST_SKIP() << "no file here whose reading fails: " << linked.message();
    testing::GiveBoxVersions(box_, 104, 11);
    OpenAndConnect();
    dlg_.OnUpdate();
    ASSERT_EQ(Messages().size(), 1u);
    const std::string message = Messages()[0];
    EXPECT_NE(message.find("could not be read"), std::string::npos) << message;
    EXPECT_NE(message.find("check the disk"), std::string::npos) << message;
    // Only the firmware file's name starts with 'Z', so only for that file does the message begin
    // with "Firmware update failed!".
    EXPECT_EQ(message.rfind("Firmware update failed!", 0) == 0, name[0] == 'Z') << message;
    EXPECT_EQ(window_.recorder().status(), "Updating firmware and logic failed!");
    ExpectCursorBackToNormal();
    // The link is closed so the next round's OpenAndConnect starts on a closed line.
    CloseLink();
  }
}

TEST_F(SetupDialogTest, EraseAnsweredNoChangesNothing) {
  OpenAndConnect();
  // Answering No ends the command right after the question, with no request sent to the box.
  window_.Answer(MessageAnswer::kNo);
  dlg_.OnErase();
  ASSERT_EQ(window_.events().size(), 1u);
  EXPECT_EQ(window_.events()[0].text, "Erase Flash and EPLD?");
  EXPECT_EQ(window_.events()[0].buttons, MessageButtons::kYesNo);
  EXPECT_EQ(window_.events()[0].icon, MessageIcon::kExclamation);
  EXPECT_TRUE(box_.requests().empty());
}

TEST_F(SetupDialogTest, EraseWithAnotherLogicDeviceStillErasesTheFlash) {
  testing::GiveBoxVersions(box_, 104, 12);
  // The logic part does not know device type 18. All six sectors are still erased, but no 'p'
  // request is sent and the command is reported failed.
  box_.set_device_type(18);
  OpenAndConnect();
  window_.Answer(MessageAnswer::kYes);
  dlg_.OnErase();
  EXPECT_EQ(Messages(), (Texts{"Erase Flash and EPLD?", "Logic: Unknown ispLSI device type!"}));
  EXPECT_EQ(Statuses(), (Texts{"Erasing Flash and EPLD ...", "Erasing all flash sectors ...",
                               "Erasing Flash and EPLD failed!"}));
  EXPECT_EQ(Count('g'), 6);
  EXPECT_EQ(Count('p'), 0);
  EXPECT_EQ(Text(id::kFirmwareCurrentDisplay), "unkown");
  EXPECT_EQ(Text(id::kLogicCurrentDisplay), "unkown");
  ExpectCursorBackToNormal();
}

TEST_F(SetupDialogTest, SuccessfulEraseEnablesUpdateEvenWithoutFiles) {
  testing::GiveBoxVersions(box_, 104, 12);
  OpenAndConnect();
  // After this erase both raw versions are 0 and the setup area at 0x01008000 reads 0xFF. Update
  // is then enabled even though no update files exist.
  dlg_.OnErase();
  EXPECT_EQ(window_.recorder().status(), "Erasing Flash and EPLD passed!");
  EXPECT_TRUE(Enabled(id::kUpdateButton));
  EXPECT_EQ(box_.firmware_raw_version(), 0);
  EXPECT_EQ(box_.logic_raw_version(), 0);
  EXPECT_EQ(box_.flash().Read(0x01008000, 4), std::vector<uint8_t>(4, 0xFF));
}

TEST_F(SetupDialogTest, TransmitWritesTheSetupRecordAndReportsItsOutcome) {
  OpenAndConnect();
  dlg_.OnTransmit();
  EXPECT_EQ(Statuses(), (Texts{"Writing setup data ....", "Writing setup data passed"}));
  EXPECT_EQ(box_.flash().Read(0x01008008, 4), (std::vector<uint8_t>{192, 168, 1, 10}));
  // Update stays disabled after Transmit, since this test has no update files.
  EXPECT_EQ(Buttons(), (std::vector<bool>{false, true, false, true, true}));

  window_.ClearEvents();
  // With the setup sector at 0x01008000 failing to erase, the second Transmit fails. Its message
  // is shown under the Error caption after the wait cursor has ended.
  box_.faults().failing_erase_sectors.insert(0x01008000);
  dlg_.OnTransmit();
  EXPECT_EQ(window_.recorder().status(), "Writing setup data failed!");
  ASSERT_EQ(Messages(), Texts{"Transfer failed!"});
  const auto& box = window_.events().back();
  EXPECT_EQ(box.caption, "Error");
  EXPECT_EQ(box.icon, MessageIcon::kExclamation);
  EXPECT_EQ(box.cursor_level, 0);
}

TEST_F(SetupDialogTest, AHistoryKeepsALinePerCommandAndAFileThatCannotBeWrittenIsSaidOnce) {
  tools::FirmwareImage firmware = updates_.Firmware(105, 8 * 1024);
  zelvo::testing::TempDirectory dir("zelvo-dialog-history");
  ASSERT_FALSE(dir.path().empty());
  const std::string path = (dir.path() / "h.jsonl").string();
  // KeepHistory names a JSON-lines file, and each command that runs adds one record to it.
  dlg_.KeepHistory(path);
  OpenAndConnect();
  dlg_.OnUpdate();
  ExpectUpdatePassedWith(firmware);
  dlg_.OnTransmit();

  std::ifstream in(path, std::ios::binary);
  HistoryReading reading = ReadHistory(
      std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  ASSERT_TRUE(reading.ok()) << reading.error;
  // Three records follow: the connect from OpenAndConnect, the update and the transmit, each
  // passed and each naming the same port and box.
  ASSERT_EQ(reading.records.size(), 3u);
  std::vector<std::string> commands;
  for (const HistoryRecord& r : reading.records) {
    commands.push_back(r.command);
    EXPECT_EQ(r.program, "zelvogdb-setup");
    EXPECT_EQ(r.port, "COM1");
    EXPECT_EQ(r.serial_number, box_.serial());
    EXPECT_EQ(r.mac_address, MacAddressText(box_.serial()));
    EXPECT_EQ(r.result, "passed");
  }
  EXPECT_EQ(commands, (Texts{"connect", "update", "transmit"}));
  const HistoryRecord& update = reading.records[1];
  EXPECT_EQ(update.before.firmware, "unknown");
  EXPECT_EQ(update.after.firmware, "1.05");
  // The expected digest is computed from the same update file; if that fails, "?" makes the
  // comparison fail.
  EXPECT_EQ(update.firmware_file.sha256,
            Sha256OfFile(UpdateFilePath(kFirmwareStem, 105)).value_or("?"));

  // A history that cannot be written is said once; the commands go on as ever.
  window_.ClearEvents();
  // The directory "missing" does not exist, so the history cannot be written. Only the first
  // Transmit shows a message about it, and both writes still pass.
  dlg_.KeepHistory((dir.path() / "missing" / "h.jsonl").string());
  dlg_.OnTransmit();
  dlg_.OnTransmit();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("could not be written"), std::string::npos) << Messages()[0];
  EXPECT_EQ(window_.recorder().status(), "Writing setup data passed");
}

TEST_F(SetupDialogTest, OverlongAddressFromTheDocumentIsShownWholeButStopsTakingValues) {
  dlg_.subnet_mask = "255.255.255.000.0";  // 17 characters, from a document
  Open();
  // Opening shows the overlong text whole, without cutting it.
  EXPECT_EQ(Text(id::kSubnetMaskEdit), "255.255.255.000.0");
  dlg_.OnConnect();
  dlg_.OnTransmit();
  // Connect and Transmit each refuse the 17-character mask with the 15-character limit, before any
  // port is opened and without setting a status.
  EXPECT_EQ(Messages(), (Texts{"Please enter no more than 15 characters.",
                               "Please enter no more than 15 characters."}));
  EXPECT_EQ(window_.events()[0].icon, MessageIcon::kExclamation);
  EXPECT_EQ(line_.opens(), 0);
  EXPECT_TRUE(Statuses().empty());
}

TEST_F(SetupDialogTest, CurrentRestoresAFieldEditedSinceTheLastExchange) {
  OpenAndConnect();
  window_.FindEdit(id::kBoxIpAddressEdit)->SetWindowText("10.1.1.1");
  box_.set_serial("87654321");
  // Current reads the box again and refills the controls: the IP edited in the window is put back,
  // and the new serial is shown.
  dlg_.OnCurrent();
  EXPECT_EQ(Statuses(),
            (Texts{"Reading current versions, please wait.", "Reading current versions passed!"}));
  EXPECT_EQ(Text(id::kBoxIpAddressEdit), "192.168.1.10");
  EXPECT_EQ(Text(id::kSerialNumberDisplay), "87654321");

  // A failed Current leaves every control as it is: the text typed since, and the box's shown
  // identity.
  window_.ClearEvents();
  window_.FindEdit(id::kBoxIpAddressEdit)->SetWindowText("10.2.2.2");
  box_.set_serial("11223344");
  // A silent box makes this Current fail, so nothing in the window changes.
  box_.faults().silent = true;
  dlg_.OnCurrent();
  EXPECT_EQ(Messages(), Texts{"Communication with ZELVO failed!"});
  EXPECT_EQ(window_.recorder().status(), "Reading current versions failed!");
  EXPECT_EQ(Text(id::kBoxIpAddressEdit), "10.2.2.2");
  EXPECT_EQ(Text(id::kSerialNumberDisplay), "87654321");
}

TEST_F(SetupDialogTest, CancelWithoutAConnectionStartsNothingAndEnds) {
  Open();
  dlg_.OnCancel();
  // Cancel shows the starting status but, with no connection, writes nothing to the line. The
  // window then ends with kIdCancel.
  EXPECT_EQ(Statuses(), Texts{"Starting firmware please wait...."});
  EXPECT_TRUE(line_.writes().empty());
  EXPECT_EQ(window_.result(), platform::ui::kIdCancel);
}

TEST_F(SetupDialogTest, OkStartsTheFirmwareClosesTheLinkAndThenChecksTheValues) {
  OpenAndConnect();
  window_.FindEdit(id::kBoxIpAddressEdit)->SetWindowText("255.255.255.255");
  dlg_.OnOK();
  // Ok sends only 'q' and closes the line before the values are checked. The bad IP then shows its
  // message, and the window does not end.
  EXPECT_EQ(Opcodes(), std::vector<uint8_t>{'q'});
  EXPECT_FALSE(line_.is_open());
  EXPECT_EQ(Messages(), Texts{"Invalid IP address!"});
  EXPECT_EQ(window_.recorder().status(), "Starting firmware please wait....");
  EXPECT_FALSE(window_.ended()) << "the dialog stays open";
}

TEST_F(SetupDialogTest, ModalRunEndsWithOkAndTakesTheEditedValues) {
  // Then queues these user actions to run once DoModal shows the window: connect, type a file
  // name, press Ok.
  window_.Then([](platform::ui::HeadlessDialogWindow& w) {
    w.Press(id::kConnectButton);
    w.Type(id::kConfigFileNameEdit, "A.cfg");
    w.Press(id::kOkButton);
  });
  EXPECT_EQ(dlg_.DoModal(), platform::ui::kIdOk);
  // Ending with Ok copies the edited text back into the dialog's value, after one 'q' request.
  EXPECT_EQ(dlg_.config_file_name, "A.cfg");
  EXPECT_EQ(Count('q'), 1);
  EXPECT_EQ(window_.WaitCursorLevel(), 0);
}

}  // namespace
}  // namespace zelvo
