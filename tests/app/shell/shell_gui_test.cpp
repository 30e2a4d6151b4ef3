// zelvoGDB Setup end to end: the application in a virtual X display, the simulated box
// (the zelvo9-sim program) on a pseudo-terminal mapped to COM1, and update files of our own.

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdlg.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "app/dialog/setup_dialog_template.h"
#include "app/shell/command_ids.h"
#include "app/shell/main_frame.h"
#include "app/shell/setup_command.h"
#include "app/shell/shell_prompts.h"
#include "app/shell/zelvohs_app.h"
#include "app/shell/zelvohs_doc.h"
#include "app/shell/zelvohs_view.h"
#include "platform/files/profile_file.h"
#include "platform/serial/port_names.h"
#include "platform/ui/wx_screenshot.h"
#include "tests/platform/ui/x_test_input.h"
#include "tests/platform/ui/x_window_manager.h"
#include "tests/support/as_unprivileged_user.h"
#include "tests/support/sim_process.h"
#include "tools/update_images.h"
#include "version/version.h"

extern char** environ;

namespace zelvo {

void PrintTo(const WindowRect& rect, std::ostream* out) {
  *out << "{" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << "}";
}

}  // namespace zelvo

namespace zelvo::shell {
namespace {

namespace ids = zelvo::setup_dialog;
constexpr const char* kSetupTitle = "ZELVO9 Update/Setup";
constexpr const char* kAboutTitle = "About zelvoGDB for Cortex-SWD";

// Answers the main window's questions as a test sets them, and keeps what was asked.
class ScriptedPrompts final : public ShellPrompts {
 public:
  std::optional<std::string> AskOpenPath(wxWindow* /*owner*/) override {
    ++open_asked;
    return open_path;
  }
  std::optional<std::string> AskSavePath(wxWindow* /*owner*/,
                                         const std::string& suggested_name) override {
    suggested.push_back(suggested_name);
    return save_path;
  }
  SaveChangesAnswer AskSaveChanges(wxWindow* /*owner*/, const std::string& question) override {
    questions.push_back(question);
    return save_answer;
  }
  void ShowMessage(wxWindow* /*owner*/, const std::string& text) override {
    messages.push_back(text);
  }

  std::optional<std::string> open_path;
  std::optional<std::string> save_path;
  SaveChangesAnswer save_answer = SaveChangesAnswer::kCancel;
  int open_asked = 0;
  std::vector<std::string> suggested;
  std::vector<std::string> questions;
  std::vector<std::string> messages;
};

// Keeps the texts of the message boxes shown while it lives, and answers them No (or OK) without
// showing them.
class MessageBoxWatch final : public wxModalDialogHook {
 public:
  MessageBoxWatch() { Register(); }
  ~MessageBoxWatch() override { Unregister(); }
  MessageBoxWatch(const MessageBoxWatch&) = delete;
  MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;

  std::vector<std::string> messages;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
    if (box == nullptr) return wxID_NONE;
    messages.push_back(box->GetMessage().utf8_string());
    return (box->GetMessageDialogStyle() & wxYES_NO) != 0 ? wxID_NO : wxID_OK;
  }
  void Exit(wxDialog* /*dialog*/) override {}
};

void Settle(int rounds = 10) {
  for (int i = 0; i < rounds; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
}

void WaitShown(wxWindow* window) {
  for (int i = 0; i < 200 && !window->IsShownOnScreen(); ++i) Settle(1);
  Settle();
}

wxDialog* FindModalDialog(const std::string& title) {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog != nullptr && dialog->IsModal() && dialog->GetTitle().utf8_string() == title) {
      return dialog;
    }
  }
  return nullptr;
}

// Runs `open`, which shows the modal dialog titled `title` and returns when it ends; meanwhile
// `while_shown` acts on the dialog. A dialog still open afterwards is ended.
void WhileModal(const std::string& title, const std::function<void()>& open,
                const std::function<void(wxDialog*)>& while_shown) {
  bool ran = false;
  bool found = false;
  wxTheApp->CallAfter([&] {
    wxDialog* dialog = nullptr;
    for (int i = 0; i < 400 && (dialog = FindModalDialog(title)) == nullptr; ++i) Settle(1);
    if (dialog != nullptr) {
      found = true;
      WaitShown(dialog);
      while_shown(dialog);
      if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    }
    ran = true;
  });
  open();
  for (int i = 0; i < 1000 && !ran; ++i) Settle(1);
  ASSERT_TRUE(ran);
  EXPECT_TRUE(found) << title;
}

template <typename T>
T* Child(wxWindow* parent, int id) {
  return dynamic_cast<T*>(parent->FindWindow(id));
}

std::string Label(wxWindow* dialog, int id) {
  wxWindow* control = dialog->FindWindow(id);
  return control != nullptr ? control->GetLabel().utf8_string() : "<no control>";
}

// Clicks the button `id` as the toolkit reports a click.
bool Click(wxWindow* dialog, int id) {
  wxWindow* button = dialog->FindWindow(id);
  if (button == nullptr || !button->IsEnabled()) return false;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
  return true;
}

// A menu command or accelerator key as the main window gets it.
void SendCommand(wxWindow* frame, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(frame);
  frame->GetEventHandler()->ProcessEvent(event);
}

std::string ArtifactPath(const std::string& name) {
  return std::string(ZELVO_ARTIFACT_DIR) + "/" + name;
}

class ShellGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A directory of its own, so runs in other build trees do not meet.
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "shell_gui_test_XXXXXX")
                              .lexically_normal()
                              .string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    options_.profile_path = dir_ + "/config/zelvogdb-setup.INI";
    options_.prompts = &prompts_;
    // No update files unless a test makes some.
    setenv("ZELVO_UPDATE_DIR", dir_.c_str(), 1);
    if (const char* config_home = std::getenv("XDG_CONFIG_HOME")) config_home_ = config_home;
  }
  void TearDown() override {
    TheApp().EndSession();
    wxTheApp->ProcessIdle();
    Settle();
    unsetenv("ZELVO_COM1");
    if (config_home_) {
      setenv("XDG_CONFIG_HOME", config_home_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::remove_all(dir_);
  }

  CMainFrame* Start() {
    if (!TheApp().StartSession(options_)) return nullptr;
    CMainFrame* frame = TheApp().main_frame();
    if (frame != nullptr) WaitShown(frame);
    return frame;
  }

  // Closes the main window as its close box does; true when it is gone.
  bool Close(CMainFrame* frame) {
    wxWeakRef<wxWindow> alive(frame);
    frame->Close();
    for (int i = 0; i < 200 && alive; ++i) {
      wxTheApp->ProcessIdle();
      Settle(1);
    }
    return !alive;
  }

  platform::ProfileFile Profile() const {
    platform::ProfileFile profile(options_.profile_path);
    profile.Load();
    return profile;
  }

  std::string dir_;
  std::optional<std::string> config_home_;
  ScriptedPrompts prompts_;
  SessionOptions options_;
};

TEST_F(ShellGuiTest, SetupConnectUpdateSaveAndReopenAtTheNextStart) {
  // As a user runs it: the profile in the XDG configuration directory (one of the test's own,
  // so a run outside the test command leaves the user's profile alone), the box on COM1, the
  // update files beside the program.
  const std::string config_home = dir_ + "/xdg-config";
  setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
  options_.profile_path = platform::DefaultProfilePath("zelvogdb-setup");
  ASSERT_EQ(options_.profile_path, config_home + "/zelvogdb/zelvogdb-setup.INI");
  zelvo::testing::SimProcess box;
  ASSERT_FALSE(box.Start(ZELVO_SIM_PROGRAM, {}).empty()) << box.error();
  setenv("ZELVO_COM1", box.path().c_str(), 1);
  const std::string updates = dir_ + "/updates";
  tools::FirmwareImageOptions firmware;
  firmware.version = 105;
  firmware.size = 16 * 1024;
  ASSERT_TRUE(tools::WriteUpdateFile(updates, tools::UpdateFileName("ZV9SWDGD", 105),
                                     tools::MakeFirmwareImage(firmware)->text));
  for (const char* stem : {"SWDJED20", "SWDJED21"}) {
    ASSERT_TRUE(tools::WriteUpdateFile(updates, tools::UpdateFileName(stem, 12),
                                       tools::MakeLogicImage(stem, 12).text));
  }
  setenv("ZELVO_UPDATE_DIR", updates.c_str(), 1);

  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetTitle().utf8_string(), "Untitled - zelvoGDB");
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).utf8_string(), "For Help, press F1");
  ASSERT_TRUE(platform::ui::SaveWindowScreenshot(frame, ArtifactPath("main-window.png")));

  // Setup from the menu: Connect, Update, a new configuration file name, OK.
  WhileModal(
      kSetupTitle, [&] { EXPECT_TRUE(frame->ProcessCommand(command::kSetup)); },
      [&](wxDialog* dialog) {
        EXPECT_EQ(dialog->GetParent(), frame);
        EXPECT_EQ(Label(dialog, ids::kFirmwareNewestDisplay), "1.05");
        EXPECT_EQ(Label(dialog, ids::kLogicNewestDisplay), "0.12");
        ASSERT_TRUE(Click(dialog, ids::kConnectButton));
        EXPECT_EQ(Label(dialog, ids::kStatusLine), "Connecting to ZELVO Loader passed!");
        EXPECT_EQ(Label(dialog, ids::kSerialNumberDisplay), "12345678");
        EXPECT_EQ(Label(dialog, ids::kMacAddressDisplay), "0A1B2C123456");
        EXPECT_FALSE(dialog->FindWindow(ids::kConnectButton)->IsEnabled());
        // A click on Erase while the Update runs (queued at the X server now, seen by the
        // program during the Update) has no effect: no Erase question afterwards, and the
        // Update's final text stays.
        const wxRect erase = dialog->FindWindow(ids::kEraseButton)->GetScreenRect();
        EXPECT_TRUE(test::XClickAt(erase.GetX() + erase.GetWidth() / 2,
                                   erase.GetY() + erase.GetHeight() / 2));
        MessageBoxWatch boxes;
        ASSERT_TRUE(Click(dialog, ids::kUpdateButton));
        Settle(20);
        EXPECT_EQ(boxes.messages, std::vector<std::string>{});
        EXPECT_EQ(Label(dialog, ids::kStatusLine), "Updating firmware and logic passed!");
        EXPECT_EQ(Label(dialog, ids::kFirmwareCurrentDisplay), "1.05");
        EXPECT_EQ(Label(dialog, ids::kLogicCurrentDisplay), "0.12");
        Child<wxTextCtrl>(dialog, ids::kConfigFileNameEdit)->SetValue("e2e.cfg");
        Settle();
        EXPECT_TRUE(platform::ui::SaveWindowScreenshot(dialog, ArtifactPath("setup-dialog.png")));
        EXPECT_TRUE(Click(dialog, ids::kOkButton));
      });
  CZelvohsDoc* doc = TheApp().document();
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->settings().config_file_name, "e2e.cfg");

  // Setup from the toolbar: the document's values come in; Cancel leaves the document as it is.
  WhileModal(
      kSetupTitle, [&] { frame->GetToolBar()->OnLeftClick(command::kSetup, false); },
      [&](wxDialog* dialog) {
        EXPECT_EQ(Child<wxTextCtrl>(dialog, ids::kConfigFileNameEdit)->GetValue(), "e2e.cfg");
        EXPECT_EQ(Child<wxChoice>(dialog, ids::kPortList)->GetSelection(), 0);
        EXPECT_EQ(Child<wxChoice>(dialog, ids::kSpeedList)->GetSelection(), 0);
        // The box still answers: OK and Cancel started its firmware, Connect wakes it again.
        ASSERT_TRUE(Click(dialog, ids::kConnectButton));
        EXPECT_EQ(Label(dialog, ids::kFirmwareCurrentDisplay), "1.05");
        Child<wxTextCtrl>(dialog, ids::kConfigFileNameEdit)->SetValue("not kept.cfg");
        EXPECT_TRUE(Click(dialog, ids::kCancelButton));
      });
  EXPECT_EQ(doc->settings().config_file_name, "e2e.cfg");

  // File Save of the new document asks where, and a name without extension gets ".gdb".
  prompts_.save_path = dir_ + "/e2e";
  EXPECT_TRUE(frame->ProcessCommand(command::kFileSave));
  EXPECT_EQ(prompts_.suggested, std::vector<std::string>{"Untitled.gdb"});
  const std::string saved = dir_ + "/e2e.gdb";
  EXPECT_TRUE(std::filesystem::is_regular_file(saved));
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(frame->GetTitle().utf8_string(), "e2e.gdb - zelvoGDB");
  EXPECT_EQ(Profile().GetString(platform::kRecentFileListSection, "File1"), saved);
  wxMenuItem* recent = frame->file_menu()->FindItem(command::kFileRecent1);
  ASSERT_NE(recent, nullptr);
  EXPECT_TRUE(recent->IsEnabled());
  const std::string recent_label = recent->GetItemLabel().utf8_string();
  EXPECT_EQ(recent_label.rfind("&1 ", 0), 0u) << recent_label;
  EXPECT_TRUE(recent_label.ends_with("/e2e.gdb")) << recent_label;

  // A document whose file has been deleted meanwhile is saved through Save As, as a read-only
  // one is.
  ASSERT_TRUE(std::filesystem::remove(saved));
  EXPECT_TRUE(frame->ProcessCommand(command::kFileSave));
  EXPECT_EQ(prompts_.suggested, (std::vector<std::string>{"Untitled.gdb", "e2e.gdb"}));
  EXPECT_TRUE(std::filesystem::is_regular_file(saved));
  EXPECT_EQ(frame->GetTitle().utf8_string(), "e2e.gdb - zelvoGDB");

  // Closing a saved document asks nothing and keeps the window's place.
  frame->SetSize(120, 90, 700, 500);
  Settle();
  const WindowRect placed = frame->NormalRect();
  ASSERT_TRUE(Close(frame));
  EXPECT_TRUE(prompts_.questions.empty());
  TheApp().EndSession();
  const platform::ProfileFile profile = Profile();
  EXPECT_EQ(profile.GetInt(platform::kWindowPosSection, "leftPos", -1), placed.left);
  EXPECT_EQ(profile.GetInt(platform::kWindowPosSection, "bottomPos", -1), placed.bottom);

  // The next start opens the saved document again, where the window was.
  frame = Start();
  ASSERT_NE(frame, nullptr);
  doc = TheApp().document();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->path(), saved);
  EXPECT_EQ(doc->settings().config_file_name, "e2e.cfg");
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(frame->GetTitle().utf8_string(), "e2e.gdb - zelvoGDB");
  EXPECT_EQ(frame->NormalRect(), placed);
  EXPECT_TRUE(prompts_.messages.empty());
  ASSERT_TRUE(Close(frame));
}

TEST_F(ShellGuiTest, TheMenuToolbarAndStatusBar) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 4u);
  const std::vector<std::vector<std::string>> menus = {
      {"&File", "&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S", "Save &As...", "",
       "Recent File", "", "E&xit"},
      {"&Setup", "ZELVO9...", "Fast update", "Keep a history", "&Ports..."},
      {"&View", "&Toolbar", "&Status Bar"},
      {"&Help", "&Index", "&Using Help", "", "&About ..."},
  };
  for (size_t m = 0; m < menus.size(); ++m) {
    EXPECT_EQ(bar->GetMenuLabel(m).utf8_string(), menus[m][0]);
    wxMenu* menu = bar->GetMenu(m);
    ASSERT_EQ(menu->GetMenuItemCount(), menus[m].size() - 1) << menus[m][0];
    for (size_t i = 1; i < menus[m].size(); ++i) {
      wxMenuItem* item = menu->FindItemByPosition(i - 1);
      EXPECT_EQ(item->IsSeparator() ? "" : item->GetItemLabel().utf8_string(), menus[m][i]);
    }
  }
  EXPECT_FALSE(bar->FindItem(command::kFileRecent1)->IsEnabled());
  EXPECT_EQ(bar->FindItem(command::kSetup)->GetHelp().utf8_string(),
            "Update ZELVO firmware and store configuration");

  wxToolBar* toolbar = frame->GetToolBar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->GetId(), command::kViewToolbar);
  const int tools[] = {
      command::kFileNew,  command::kFileOpen,   command::kFileSave, -1, command::kSetup, -1,
      command::kAppAbout, command::kContextHelp};
  ASSERT_EQ(toolbar->GetToolsCount(), std::size(tools));
  for (size_t i = 0; i < std::size(tools); ++i) {
    const wxToolBarToolBase* tool = toolbar->GetToolByPos(static_cast<int>(i));
    if (tools[i] < 0) {
      EXPECT_TRUE(tool->IsSeparator()) << i;
    } else {
      EXPECT_EQ(tool->GetId(), tools[i]);
      EXPECT_EQ(tool->GetNormalBitmap().GetSize(), wxSize(16, 15));
      EXPECT_TRUE(tool->GetShortHelp().empty());  // no tooltips
    }
  }

  wxStatusBar* status = frame->GetStatusBar();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetId(), command::kViewStatusBar);
  ASSERT_EQ(status->GetFieldsCount(), 4);
  // The indicators follow the lock keys, which are all off in a new display.
  for (int pane = 1; pane < 4; ++pane) EXPECT_EQ(status->GetStatusText(pane), "") << pane;
  // The Setup prompt while its menu item is highlighted, the idle text afterwards.
  wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, command::kSetup);
  frame->GetEventHandler()->ProcessEvent(highlight);
  EXPECT_EQ(status->GetStatusText(0).utf8_string(),
            "Update ZELVO firmware and store configuration");
  wxMenuEvent closed(wxEVT_MENU_CLOSE, wxID_ANY, bar->GetMenu(1));
  frame->GetEventHandler()->ProcessEvent(closed);
  EXPECT_EQ(status->GetStatusText(0).utf8_string(), "For Help, press F1");

  // The View menu hides and shows both bars.
  for (int id : {command::kViewToolbar, command::kViewStatusBar}) {
    wxWindow* window = id == command::kViewToolbar ? static_cast<wxWindow*>(toolbar) : status;
    EXPECT_TRUE(frame->ProcessCommand(id));
    EXPECT_FALSE(window->IsShown()) << id;
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(bar->IsChecked(id));
    EXPECT_TRUE(frame->ProcessCommand(id));
    EXPECT_TRUE(window->IsShown()) << id;
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(bar->IsChecked(id));
  }

  // Printing yields one blank page.
  auto* view = dynamic_cast<CZelvohsView*>(TheApp().document()->GetFirstView());
  ASSERT_NE(view, nullptr);
  std::unique_ptr<wxPrintout> printout(view->OnCreatePrintout());
  int min_page = 0, max_page = 0, from_page = 0, to_page = 0;
  printout->GetPageInfo(&min_page, &max_page, &from_page, &to_page);
  EXPECT_EQ(min_page, 1);
  EXPECT_EQ(max_page, 1);
  EXPECT_TRUE(printout->HasPage(1));
  EXPECT_FALSE(printout->HasPage(2));
}

TEST_F(ShellGuiTest, FastUpdateIsACheckedSetupItemKeptInTheProfileAndUsedByUpdate) {
  // A box that goes away after 40 requests: enough for Connect and an update of 16 KiB of
  // firmware in blocks (3 erases, 14 programs), far too few for one request per record (513).
  zelvo::testing::SimProcess box;
  ASSERT_FALSE(box.Start(ZELVO_SIM_PROGRAM, {"--exit-after-requests", "40"}).empty())
      << box.error();
  setenv("ZELVO_COM1", box.path().c_str(), 1);
  tools::FirmwareImageOptions firmware;
  firmware.version = 105;
  firmware.size = 16 * 1024;
  ASSERT_TRUE(tools::WriteUpdateFile(dir_, tools::UpdateFileName("ZV9SWDGD", 105),
                                     tools::MakeFirmwareImage(firmware)->text));

  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  wxMenuBar* bar = frame->GetMenuBar();
  wxMenuItem* item = bar->FindItem(command::kFastUpdate);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->IsCheckable());
  EXPECT_FALSE(item->IsChecked()) << "off by default";
  EXPECT_FALSE(TheApp().fast_update());
  EXPECT_FALSE(Profile().Find(platform::kSettingsSection, "FastUpdate"));

  EXPECT_TRUE(frame->ProcessCommand(command::kFastUpdate));
  EXPECT_TRUE(item->IsChecked());
  EXPECT_TRUE(TheApp().fast_update());
  EXPECT_EQ(Profile().GetInt(platform::kSettingsSection, "FastUpdate", -1), 1);

  WhileModal(
      kSetupTitle, [&] { EXPECT_TRUE(frame->ProcessCommand(command::kSetup)); },
      [&](wxDialog* dialog) {
        ASSERT_TRUE(Click(dialog, ids::kConnectButton));
        EXPECT_EQ(Label(dialog, ids::kStatusLine), "Connecting to ZELVO Loader passed!");
        ASSERT_TRUE(Click(dialog, ids::kUpdateButton));
        EXPECT_EQ(Label(dialog, ids::kStatusLine), "Updating firmware and logic passed!");
        EXPECT_EQ(Label(dialog, ids::kFirmwareCurrentDisplay), "1.05");
        EXPECT_TRUE(Click(dialog, ids::kCancelButton));
      });

  // The next start finds it on; switching it off is kept as well.
  ASSERT_TRUE(Close(frame));
  TheApp().EndSession();
  frame = Start();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->GetMenuBar()->IsChecked(command::kFastUpdate));
  EXPECT_TRUE(TheApp().fast_update());
  EXPECT_TRUE(frame->ProcessCommand(command::kFastUpdate));
  EXPECT_FALSE(frame->GetMenuBar()->IsChecked(command::kFastUpdate));
  EXPECT_EQ(Profile().GetInt(platform::kSettingsSection, "FastUpdate", -1), 0);
  ASSERT_TRUE(Close(frame));
}

TEST_F(ShellGuiTest, TheAboutBoxAndTheMissingHelpPage) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  WhileModal(
      kAboutTitle, [&] { EXPECT_TRUE(frame->ProcessCommand(command::kAppAbout)); },
      [&](wxDialog* dialog) {
        std::vector<std::string> lines;
        int icons = 0;
        for (wxWindow* child : dialog->GetChildren()) {
          if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            lines.push_back(text->GetLabel().utf8_string());
          }
          if (dynamic_cast<wxStaticBitmap*>(child) != nullptr) ++icons;
        }
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "ZELVO9 Configuration Version 1.00");
        EXPECT_EQ(lines[1], "for GNU Debugger Cortex-SWD");
        EXPECT_EQ(lines[2], std::string("Version ") + ProgramVersion());
        EXPECT_EQ(icons, 1);
        EXPECT_TRUE(dialog->HasFlag(wxCLOSE_BOX));
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        dialog->GetEventHandler()->ProcessEvent(escape);
        EXPECT_FALSE(dialog->IsModal());
      });

  // This test program has no help book beside it: the user is told so, once.
  SendCommand(frame, command::kHelp);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].rfind("There is no help: the help book ", 0), 0u)
      << prompts_.messages[0];
}

// The page the help viewer `viewer` shows, as a file name.
std::string ShownPage(wxHtmlHelpController* viewer) {
  if (viewer == nullptr || viewer->GetHelpWindow() == nullptr) return "<no viewer>";
  const std::string page = viewer->GetHelpWindow()->GetHtmlWindow()->GetOpenedPage().utf8_string();
  return std::filesystem::path(page.substr(0, page.find('#'))).filename().string();
}

// Keeps the page of every modal help viewer that opens while it lives, and closes it at once.
class ModalHelpWatch final : public wxModalDialogHook {
 public:
  ModalHelpWatch() { Register(); }
  ~ModalHelpWatch() override { Unregister(); }
  ModalHelpWatch(const ModalHelpWatch&) = delete;
  ModalHelpWatch& operator=(const ModalHelpWatch&) = delete;

  std::vector<std::string> pages;
  std::vector<std::string> titles;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* help = dynamic_cast<wxHtmlHelpDialog*>(dialog);
    if (help == nullptr) return wxID_NONE;
    pages.push_back(ShownPage(help->GetController()));
    titles.push_back(help->GetTitle().utf8_string());
    return wxID_CANCEL;
  }
  void Exit(wxDialog* /*dialog*/) override {}
};

TEST_F(ShellGuiTest, HelpShowsTheBookInItsOwnViewerWithThePageForTheWindow) {
  options_.help_book_path = ZELVO_HELP_BOOK;
  MessageBoxWatch boxes;
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  auto viewer = [] { return TheApp().help_viewer()->window_viewer(); };

  // Help > Index: the contents; Using Help: the page on the viewer; F1 in the main window: the
  // contents again, in the same viewer window.
  SendCommand(frame, command::kHelpIndex);
  ASSERT_NE(viewer(), nullptr);
  wxFrame* help_window = viewer()->GetFrame();
  ASSERT_NE(help_window, nullptr);
  WaitShown(help_window);
  EXPECT_TRUE(help_window->IsShown());
  EXPECT_EQ(ShownPage(viewer()), "welcome.html");
  EXPECT_NE(help_window->GetTitle().utf8_string().find("zelvoGDB Setup Help"), std::string::npos);
  SendCommand(frame, command::kHelpUsing);
  EXPECT_EQ(ShownPage(viewer()), "using-help.html");
  SendCommand(frame, command::kHelp);  // F1
  EXPECT_EQ(ShownPage(viewer()), "welcome.html");
  EXPECT_EQ(viewer()->GetFrame(), help_window);

  // F1 in the Update/Setup dialog: its own page, in a viewer over the dialog.
  ModalHelpWatch modal_help;
  WhileModal(
      kSetupTitle, [&] { frame->ProcessCommand(command::kSetup); },
      [&](wxDialog* /*dialog*/) {
        EXPECT_TRUE(test::XPressKey("F1"));
        for (int i = 0; i < 200 && modal_help.pages.empty(); ++i) Settle(1);
      });
  EXPECT_EQ(modal_help.pages, std::vector<std::string>{"setup-dialog.html"});
  EXPECT_EQ(modal_help.titles, std::vector<std::string>{"zelvoGDB Setup Help"});

  // Context help (Shift+F1, the toolbar's button): the next click on the main window asks for its
  // page. The click comes while the click-for-help mode waits for it (Escape ends the mode should
  // the click not be taken).
  SendCommand(frame, command::kHelpUsing);
  const wxRect area = frame->GetScreenRect();
  wxTimer click;
  click.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    test::XClickAt(area.GetX() + area.GetWidth() / 2, area.GetY() + area.GetHeight() / 2);
  });
  click.StartOnce(300);
  wxTimer escape;
  escape.Bind(wxEVT_TIMER, [](wxTimerEvent&) { test::XPressKey("Escape"); });
  escape.StartOnce(5000);
  {
    // The mode takes its events from the running event loop, as in the program.
    wxGUIEventLoop loop;
    wxEventLoopActivator running(&loop);
    frame->GetToolBar()->OnLeftClick(command::kContextHelp, false);
  }
  Settle();
  EXPECT_EQ(ShownPage(viewer()), "main-window.html");

  EXPECT_TRUE(prompts_.messages.empty());
  EXPECT_EQ(boxes.messages, std::vector<std::string>{});
}

TEST_F(ShellGuiTest, AMissingHelpPageIsToldOnceAndClearly) {
  // A copy of the book without the page on using help.
  const std::filesystem::path book(ZELVO_HELP_BOOK);
  const std::filesystem::path copy = std::filesystem::path(dir_) / "help";
  std::filesystem::copy(book.parent_path(), copy);
  std::filesystem::remove(copy / "using-help.html");
  options_.help_book_path = (copy / book.filename()).string();
  MessageBoxWatch boxes;
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  SendCommand(frame, command::kHelpUsing);
  EXPECT_EQ(prompts_.messages,
            std::vector<std::string>{"The help page " + (copy / "using-help.html").string() +
                                     " is not installed."});
  EXPECT_EQ(boxes.messages, std::vector<std::string>{});
  // The rest of the book still shows.
  SendCommand(frame, command::kHelpIndex);
  EXPECT_EQ(ShownPage(TheApp().help_viewer()->window_viewer()), "welcome.html");
  EXPECT_EQ(prompts_.messages.size(), 1u);
}

TEST_F(ShellGuiTest, AChangedDocumentAsksBeforeItIsReplacedOrTheProgramEnds) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  CZelvohsDoc* doc = TheApp().document();
  // OK without a change leaves the document unmodified; a change marks it.
  WhileModal(
      kSetupTitle, [&] { frame->ProcessCommand(command::kSetup); },
      [&](wxDialog* dialog) { EXPECT_TRUE(Click(dialog, ids::kOkButton)); });
  EXPECT_FALSE(doc->IsModified());
  WhileModal(
      kSetupTitle, [&] { frame->ProcessCommand(command::kSetup); },
      [&](wxDialog* dialog) {
        Child<wxTextCtrl>(dialog, ids::kBoxIpAddressEdit)->SetValue("192.168.1.20");
        EXPECT_TRUE(Click(dialog, ids::kOkButton));
      });
  ASSERT_TRUE(doc->IsModified());

  // File New and File Open ask first; Cancel keeps the document.
  prompts_.save_answer = SaveChangesAnswer::kCancel;
  EXPECT_TRUE(frame->ProcessCommand(command::kFileNew));
  prompts_.open_path = dir_ + "/other.gdb";
  EXPECT_TRUE(frame->ProcessCommand(command::kFileOpen));
  EXPECT_EQ(prompts_.questions, std::vector<std::string>(2, "Save changes to Untitled?"));
  EXPECT_EQ(doc->settings().box_ip_address, "192.168.1.20");

  // Closing asks too; the window's place is kept although the close is cancelled.
  frame->SetSize(50, 60, 600, 400);
  Settle();
  const WindowRect placed = frame->NormalRect();
  frame->Close();
  Settle();
  ASSERT_EQ(TheApp().main_frame(), frame);
  EXPECT_EQ(prompts_.questions.size(), 3u);
  EXPECT_EQ(Profile().GetInt(platform::kWindowPosSection, "leftPos", -1), placed.left);

  // No: the program ends without saving.
  prompts_.save_answer = SaveChangesAnswer::kNo;
  ASSERT_TRUE(Close(frame));
  EXPECT_EQ(prompts_.questions.size(), 4u);
  EXPECT_TRUE(prompts_.suggested.empty());
}

TEST_F(ShellGuiTest, ARecentFileThatEndsEarlyIsReportedAndANewDocumentStarts) {
  const std::string truncated = dir_ + "/truncated.gdb";
  std::ofstream(truncated, std::ios::binary) << std::string("\x03\x00\x00\x00\x00\x00\x07", 7);
  {
    platform::ProfileFile profile(options_.profile_path);
    profile.WriteString(platform::kRecentFileListSection, "File1", truncated);
    ASSERT_TRUE(profile.Save());
  }
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(prompts_.messages, std::vector<std::string>{"Unexpected file format."});
  EXPECT_EQ(frame->GetTitle().utf8_string(), "Untitled - zelvoGDB");
  EXPECT_EQ(TheApp().document()->settings().box_ip_address, "0.0.0.0");
  // The entry is forgotten, so the next start is not stopped by it again.
  EXPECT_FALSE(Profile().Find(platform::kRecentFileListSection, "File1"));
  EXPECT_TRUE(std::filesystem::is_regular_file(truncated));
}

// A profile that cannot be read (here: write-only, to this thread as to a user who is not
// root) is reported once, and the run writes nothing into it: not Fast update, not a recent
// file, not the window's place, not the port mapping.
TEST_F(ShellGuiTest, AProfileThatCannotBeReadIsReportedOnceAndKeptAsItWas) {
  const std::string kept =
      "[Recent File List]\nFile1=" + dir_ + "/box.gdb\n\n[Ports]\nCOM3=/dev/ttyUSB7\n";
  std::filesystem::create_directories(dir_ + "/config");
  std::ofstream(options_.profile_path, std::ios::binary) << kept;
  std::filesystem::permissions(options_.profile_path, std::filesystem::perms::owner_write);
  {
    zelvo::testing::AsUnprivilegedUser as_a_user;
    ASSERT_TRUE(as_a_user.ok());
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_NE(prompts_.messages[0].find(options_.profile_path), std::string::npos);
    EXPECT_NE(prompts_.messages[0].find("Permission denied"), std::string::npos);
    EXPECT_EQ(frame->GetTitle().utf8_string(), "Untitled - zelvoGDB");

    EXPECT_TRUE(frame->ProcessCommand(command::kFastUpdate));
    EXPECT_TRUE(TheApp().fast_update());
    TheApp().AddRecentFile(dir_ + "/other.gdb");
    MessageBoxWatch boxes;
    WhileModal(
        "Ports", [&] { EXPECT_TRUE(frame->ProcessCommand(command::kSetupPorts)); },
        [&](wxDialog* dialog) {
          EXPECT_NE(dialog->FindWindow("NotSaved"), nullptr);
          auto* com2 = dynamic_cast<wxComboBox*>(dialog->FindWindow("COM2"));
          ASSERT_NE(com2, nullptr);
          com2->SetValue("/dev/ttyACM0");
          EXPECT_TRUE(Click(dialog, wxID_OK));
        });
    EXPECT_TRUE(boxes.messages.empty());
    ASSERT_TRUE(Close(frame));
    EXPECT_EQ(prompts_.messages.size(), 1u) << "told once";
  }
  std::filesystem::permissions(options_.profile_path, std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_write);
  std::ifstream in(options_.profile_path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kept);
}

TEST_F(ShellGuiTest, TheProfilesPortsSectionMapsTheSerialPorts) {
  {
    platform::ProfileFile profile(options_.profile_path);
    profile.WriteString(platform::kPortsSection, "COM3", "/dev/ttyUSB7");
    ASSERT_TRUE(profile.Save());
  }
  ASSERT_NE(Start(), nullptr);
  EXPECT_EQ(platform::DevicePathForPortName("\\\\.\\COM3", CurrentComPortMap()), "/dev/ttyUSB7");
  // A mapping added while the program runs counts at the next look-up.
  ASSERT_TRUE(TheApp().UpdateProfile([](platform::ProfileFile& profile) {
    profile.WriteString(platform::kPortsSection, "COM4", "/dev/ttyACM0");
  }));
  EXPECT_EQ(platform::DevicePathForPortName("\\\\.\\COM4", CurrentComPortMap()), "/dev/ttyACM0");
  TheApp().EndSession();
  EXPECT_EQ(platform::DevicePathForPortName("\\\\.\\COM3"), "/dev/ttyS2");
}

// The program itself, started and closed three times under a window manager (each start is a
// new process, which does not know the size of the window manager's frames before its window
// appears): the window comes back exactly where and as large as it was, both where the window
// manager first put it and where the profile says.
TEST_F(ShellGuiTest, TheWindowKeepsItsPlaceAndSizeFromStartToStartUnderAWindowManager) {
  test::XWindowManager window_manager;
  ASSERT_TRUE(window_manager.running()) << "openbox did not start on the display";
  const std::string config_home = dir_ + "/xdg-config";
  const std::string profile_path = config_home + "/zelvogdb/zelvogdb-setup.INI";
  auto stored = [&] {
    platform::ProfileFile profile(profile_path);
    profile.Load();
    const auto section = platform::kWindowPosSection;
    return WindowRect{profile.GetInt(section, "leftPos", -1), profile.GetInt(section, "topPos", -1),
                      profile.GetInt(section, "rightPos", -1),
                      profile.GetInt(section, "bottomPos", -1)};
  };
  // One run of the program: started, closed by the window manager as by its close box, ended.
  auto run_program = [&] {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (std::string(*variable).rfind("XDG_CONFIG_HOME=", 0) != 0) variables.push_back(*variable);
    }
    variables.push_back("XDG_CONFIG_HOME=" + config_home);
    variables.push_back("ZELVO_UPDATE_DIR=" + dir_);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    char program[] = ZELVO_SETUP_PROGRAM;
    char* const args[] = {program, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program, nullptr, nullptr, args, envp.data()) != 0) return false;
    const bool closed = window_manager.CloseWindowOf(pid, 10000);
    int status = 0;
    for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++i) wxMilliSleep(10);
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    return closed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };

  struct Case {
    const char* name;
    std::optional<WindowRect> placement;
  };
  for (const Case& c : {Case{"placed by the window manager", std::nullopt},
                        Case{"placed by the profile", WindowRect{150, 120, 850, 640}}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(profile_path);
    if (c.placement) {
      platform::ProfileFile profile(profile_path);
      StoreWindowPlacement(profile, *c.placement, WindowShowState::kNormal);
      ASSERT_TRUE(profile.Save());
    }
    ASSERT_TRUE(run_program());
    const WindowRect first = stored();
    if (c.placement) {
      EXPECT_EQ(first, *c.placement);
    }
    EXPECT_GT(first.right - first.left, 100);
    EXPECT_GT(first.bottom - first.top, 100);
    for (int run = 2; run <= 3; ++run) {
      SCOPED_TRACE(run);
      ASSERT_TRUE(run_program());
      EXPECT_EQ(stored(), first);
    }
  }
}

TEST_F(ShellGuiTest, SetupPortsMapsAComPortTriesItAndSavesItInTheProfile) {
  int master = -1;
  int slave = -1;
  char pty[64];
  ASSERT_EQ(openpty(&master, &slave, pty, nullptr, nullptr), 0);
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  wxMenuItem* item = frame->GetMenuBar()->FindItem(command::kSetupPorts);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetItemLabelText().utf8_string(), "Ports...");

  WhileModal(
      "Ports", [&] { EXPECT_TRUE(frame->ProcessCommand(command::kSetupPorts)); },
      [&](wxDialog* dialog) {
        auto* com2 = dynamic_cast<wxComboBox*>(dialog->FindWindow("COM2"));
        auto* com5 = dynamic_cast<wxComboBox*>(dialog->FindWindow("COM5"));
        ASSERT_NE(com2, nullptr);
        ASSERT_NE(com5, nullptr);
        com2->SetValue(pty);
        com5->SetValue("rfc2217+tls://127.0.0.1:2000?ca=/etc/zelvo/lab.pem");
        wxWindow* try_com2 = dialog->FindWindow("TryCOM2");
        ASSERT_NE(try_com2, nullptr);
        EXPECT_TRUE(Click(dialog, try_com2->GetId()));
        EXPECT_EQ(dialog->FindWindow("TryResult")->GetLabel().utf8_string(),
                  std::string("COM2 (") + pty + ") opens.");
        com2->SetValue("/dev/zelvo-no-such-port");
        EXPECT_TRUE(Click(dialog, try_com2->GetId()));
        EXPECT_NE(dialog->FindWindow("TryResult")
                      ->GetLabel()
                      .utf8_string()
                      .find("cannot be opened: the port does not exist"),
                  std::string::npos);
        // No adapter here has these ids: the selector is looked up, and nothing is opened.
        com2->SetValue("usb:fffe:fffd");
        EXPECT_TRUE(Click(dialog, try_com2->GetId()));
        EXPECT_NE(dialog->FindWindow("TryResult")
                      ->GetLabel()
                      .utf8_string()
                      .find("COM2 (usb:fffe:fffd) cannot be opened: no USB serial adapter "
                            "matches usb:fffe:fffd"),
                  std::string::npos);
        com2->SetValue(pty);
        Settle();
        EXPECT_TRUE(platform::ui::SaveWindowScreenshot(dialog, ArtifactPath("ports-dialog.png")));
        EXPECT_TRUE(Click(dialog, wxID_OK));
        EXPECT_FALSE(dialog->IsModal());
      });
  EXPECT_EQ(Profile().GetString(platform::kPortsSection, "COM2"), pty);
  EXPECT_EQ(Profile().GetString(platform::kPortsSection, "COM5"),
            "rfc2217+tls://127.0.0.1:2000?ca=/etc/zelvo/lab.pem");
  // The Update/Setup dialog's Connect opens what COM2 now maps to.
  EXPECT_EQ(platform::DevicePathForPortName("\\\\.\\COM2", CurrentComPortMap()), pty);
  close(master);
  close(slave);
}

}  // namespace
}  // namespace zelvo::shell

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new zelvo::shell::CZelvohsApp);
  if (!wxEntryStart(argc, argv)) return 1;
  const int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
