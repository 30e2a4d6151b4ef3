/*
 * Runs the setup dialog's controls without a window and sends what the dialog shows to the CLI
 * output. Status texts update the status control when the template has one and are also reported
 * to the output. Message boxes with only OK are reported and answered at once; questions go to the
 * asker, and the output records them unless the terminal already shows the exchange.
 */
#include "app/cli/terminal_dialog_window.h"

#include <utility>

#include "app/dialog/setup_dialog_template.h"

namespace zelvo::cli {

TerminalDialogWindow::TerminalDialogWindow(CliOutput& output, Asker ask)
    : controls_(zelvo::SetupDialogTemplate()), output_(output), ask_(std::move(ask)) {}

void TerminalDialogWindow::SetCommandHandler(int id, CommandHandler handler) {
  controls_.SetCommandHandler(id, std::move(handler));
}

int TerminalDialogWindow::RunModal(const std::function<void()>& on_init) {
  return controls_.RunModal(on_init);
}

void TerminalDialogWindow::TerminalStatusLine::SetText(const std::string& text) {
  text_ = text;
  // The status line's text is stored and the window's status count is incremented before the
  // control and the output are updated.
  ++window_.status_count_;
  if (platform::ui::StaticText* control =
          window_.controls_.FindStatic(window_.controls_.dialog_template().status_line_id)) {
    control->SetWindowText(text);
  }
  window_.output_.Status(text);
}

platform::MessageAnswer TerminalDialogWindow::MessageBox(const std::string& text,
                                                         const std::string& caption,
                                                         platform::MessageIcon icon,
                                                         platform::MessageButtons buttons) {
  last_message_ = text;
  // A box with only an OK button needs no answer, so it is reported as a message and answered OK.
  if (buttons == platform::MessageButtons::kOk) {
    output_.Message(text, caption, icon);
    return platform::MessageAnswer::kOk;
  }
  output_.EndLine();
  // Without an asker, the default reply is used, which is No.
  QuestionReply reply = ask_ ? ask_(text) : QuestionReply{};
  // JSON output always records the question; otherwise it is recorded only when the prompt and the
  // typed answer are not already on the terminal.
  if (!reply.asked_on_terminal || output_.mode() == OutputMode::kJson) {
    output_.Question(text, caption, reply.answer, reply.how);
  }
  return reply.answer;
}

std::string TerminalDialogWindow::ControlText(int id) {
  // A missing control gives empty text, and ControlEnabled treats it as disabled.
  platform::ui::Control* control = FindControl(id);
  return control != nullptr ? control->GetWindowText() : std::string();
}

bool TerminalDialogWindow::ControlEnabled(int id) {
  platform::ui::Control* control = FindControl(id);
  return control != nullptr && control->IsWindowEnabled();
}

}  // namespace zelvo::cli
