/*
 * Builds and runs the modal Ports dialog over the profile's COM port mapping. A PortMapping loaded
 * from the store fills one combo box per COM port, and each box offers the serial devices found
 * when the dialog opens. Try checks one box's text on its own. OK copies every box into the
 * mapping and keeps the dialog open while FirstProblem reports a problem. After OK the mapping is
 * written through ProfileStore::Update, and a failure is reported unless the store has already
 * reported an unreadable profile.
 */
#include "app/shell/ports_dialog.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <array>

#include "app/shell/port_mapping.h"
#include "app/shell/profile_store.h"
#include "platform/files/profile_file.h"
#include "platform/serial/serial_port_list.h"

namespace zelvo::shell {
namespace {

// Converts between the UTF-8 std::string that the mapping and store use and the toolkit's
// wxString.
wxString Text(const std::string& text) {
  return wxString::FromUTF8(text.c_str());
}

std::string Utf8(const wxString& text) {
  return std::string(text.utf8_str());
}

}  // namespace

bool RunPortsDialog(wxWindow* owner, ProfileStore& profile_store) {
  PortMapping mapping;
  mapping.Load(profile_store.Read());
  const std::vector<platform::SerialPortInfo> devices = platform::ListSerialPorts();
  wxArrayString choices;
  for (const std::string& label : ChoiceLabels(devices)) choices.Add(Text(label));

  wxDialog dialog(owner, wxID_ANY, "Ports", wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* intro = new wxStaticText(
      &dialog, wxID_ANY,
      "What each COM port opens: a device (choose or type its path), a USB adapter by its "
      "identity wherever it is plugged in (usb:VID:PID or usb:VID:PID:SERIAL), a serial port on "
      "the network (rfc2217://HOST:PORT or rfc2217+tls://HOST:PORT), or nothing for "
      "/dev/ttyS(n-1).");
  intro->Wrap(760);
  top->Add(intro, 0, wxALL, 8);
  if (profile_store.read_failed()) {
    // The user has been told why; the dialog still tries ports.
    auto* unsaved =
        new wxStaticText(&dialog, wxID_ANY,
                         Text("The mapping cannot be saved in this run: " + profile_store.path() +
                              " could not be read."));
    unsaved->SetName("NotSaved");
    unsaved->Wrap(760);
    top->Add(unsaved, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
  }
  if (std::string note = LoneAdapterNote(mapping, devices); !note.empty()) {
    auto* lone = new wxStaticText(&dialog, wxID_ANY, Text(note));
    lone->Wrap(760);
    top->Add(lone, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
  }

  // Two columns of COM ports: COM1 to COM10 on the left, COM11 to COM19 on the right.
  constexpr int kRows = 10;
  auto* grid = new wxFlexGridSizer(6, wxSize(6, 4));
  // Columns 1 and 4 hold the two columns of boxes, and they are the only columns that widen when
  // the dialog is resized.
  grid->AddGrowableCol(1, 1);
  grid->AddGrowableCol(4, 1);
  std::array<wxComboBox*, PortMapping::kComPorts> boxes{};
  auto* result = new wxStaticText(&dialog, wxID_ANY, wxEmptyString);
  // com is captured by value in the Try handler because this parameter ends when add_port returns;
  // the locals captured by reference live until ShowModal returns.
  auto add_port = [&](int com) {
    grid->Add(new wxStaticText(&dialog, wxID_ANY, wxString::Format("COM%d", com)), 0,
              wxALIGN_CENTER_VERTICAL | wxLEFT, com > kRows ? 12 : 0);
    auto* box = new wxComboBox(&dialog, wxID_ANY, Text(mapping.entry(com)), wxDefaultPosition,
                               wxSize(300, -1), choices, wxCB_DROPDOWN);
    box->SetName(wxString::Format("COM%d", com));
    boxes[com - 1] = box;
    grid->Add(box, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    auto* try_button = new wxButton(&dialog, wxID_ANY, "Try");
    try_button->SetName(wxString::Format("TryCOM%d", com));
    try_button->Bind(wxEVT_BUTTON, [&, com](wxCommandEvent&) {
      // A fresh mapping holds only this entry, so the text in other boxes does not affect the try.
      // The device list is read again so that an adapter plugged in since the dialog opened is
      // seen.
      PortMapping trial;
      trial.SetEntry(com, Utf8(boxes[com - 1]->GetValue()));
      wxBusyCursor busy;
      result->SetLabel(Text(trial.Try(com, platform::ListSerialPorts())));
      result->Wrap(result->GetSize().GetWidth());
      dialog.Layout();
    });
    grid->Add(try_button, 0, wxALIGN_CENTER_VERTICAL);
  };
  // Each row holds COM row and COM row+10. With the 19 ports of the comment above, row 10 gives 20
  // > 19, so three spacers fill the right column's label, box and button cells.
  for (int row = 1; row <= kRows; ++row) {
    add_port(row);
    if (row + kRows <= PortMapping::kComPorts) {
      add_port(row + kRows);
    } else {
      grid->AddSpacer(0);
      grid->AddSpacer(0);
      grid->AddSpacer(0);
    }
  }
  top->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
  result->SetName("TryResult");
  // Room for a cause of two lines, so that trying a port does not move the dialog's controls.
  result->SetMinSize(wxSize(-1, 2 * dialog.GetCharHeight() + 4));
  top->Add(result, 0, wxEXPAND | wxALL, 8);
  top->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  dialog.SetSizerAndFit(top);

  // Bound on the dialog for wxID_OK only, so clicks on the Try buttons, whose ids are wxID_ANY, do
  // not reach it.
  dialog.Bind(
      wxEVT_BUTTON,
      [&](wxCommandEvent& event) {
        for (int com = 1; com <= PortMapping::kComPorts; ++com) {
          mapping.SetEntry(com, Utf8(boxes[com - 1]->GetValue()));
        }
        if (std::string problem = mapping.FirstProblem(); !problem.empty()) {
          wxMessageBox(Text(problem), "zelvoGDB Setup", wxOK | wxICON_EXCLAMATION, &dialog);
          // Returning without Skip keeps the dialog open, so the user can correct the entry named
          // in the message.
          return;
        }
        event.Skip();
      },
      wxID_OK);

  if (dialog.ShowModal() != wxID_OK) return false;
  // Read afresh: entries written meanwhile (the recent files) stay.
  bool refused = false;
  if (profile_store.Update([&](platform::ProfileFile& current) {
        // refused tells a value the profile cannot keep apart from a read or write failure,
        // because error() stays empty when the change declines.
        refused = !mapping.Store(current);
        return !refused;
      })) {
    return true;
  }
  // A profile that cannot be read has been reported by the store, once.
  if (!profile_store.read_failed()) {
    const std::string reason = refused ? "a value cannot be kept there" : profile_store.error();
    wxMessageBox(
        Text("The port mapping cannot be saved in " + profile_store.path() + ": " + reason),
        "zelvoGDB Setup", wxOK | wxICON_EXCLAMATION, owner);
  }
  return false;
}

}  // namespace zelvo::shell
