#pragma once

#include "app/dialog/setup_dialog.h"

namespace zelvo::testing {

// The values a settings document brings into the dialog: COM1 at the speed of `speed_index`
// (115200 by default) and valid addresses.
inline void FillDialogValues(CSetupDlg& dlg, int speed_index = 4) {
  dlg.SetValues({.speed_index = speed_index,
                 .port_index = 0,
                 .box_ip_address = "192.168.1.10",
                 .config_host_ip_address = "192.168.1.1",
                 .config_file_name = "zelvo.cfg",
                 .subnet_mask = "255.255.255.0",
                 .default_gateway = "192.168.1.254"});
}

}  // namespace zelvo::testing
