/*
 * Runs the Update/Setup dialog in a toolkit window built from the setup template. It also reads
 * the current COM mapping from the profile store.
 */
#include "app/shell/setup_command.h"

#include "app/dialog/setup_dialog.h"
#include "app/dialog/setup_dialog_template.h"
#include "app/session/port_target.h"
#include "app/shell/help_page.h"
#include "app/shell/zelvohs_app.h"
#include "platform/ui/wx_dialog_window.h"

namespace zelvo::shell {

bool RunSetupDialog(wxWindow* owner, SetupValues& values, bool fast_update,
                    const std::string& history_file) {
  platform::ui::WxDialogWindow window(owner, zelvo::SetupDialogTemplate());
  // The window is captured by reference; it outlives the handler because DoModal returns before
  // this function does.
  window.SetHelpHandler([&window] { TheApp().ShowHelp(window.wx_dialog(), kHelpSetupDialogPage); });
  CSetupDlg dialog(window);
  dialog.set_explain_connect_failure(true);
  dialog.SetValues(values);
  dialog.UseFastUpdate(fast_update);
  dialog.KeepHistory(history_file);
  dialog.SetComPortMap(CurrentComPortMap());
  if (dialog.DoModal() != platform::ui::kIdOk) return false;
  values = dialog.Values();
  return true;
}

platform::ComPortMap CurrentComPortMap() {
  return ComPortMapFromProfile(TheApp().profile_store().Read());
}

}  // namespace zelvo::shell
