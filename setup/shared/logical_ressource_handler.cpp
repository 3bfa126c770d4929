/*
 * Decides from the process's command line whether the resource prototype is on, and keeps a
 * condition text that a modal form edits. The first call of IsResourcePrototypeEnabled builds a
 * function-local switch, which scans the arguments once; later calls reuse its answer.
 */
#include "setup/shared/logical_ressource_handler.h"

#include <fstream>
#include <iterator>

#include "dialogs/common/dialog_services.h"
#include "setup/shared/res_properties.h"

namespace {

bool IsSwitchText(const std::string& argument) {
  static constexpr std::string_view kSwitch = "RESPROTO";
  // The length is tested first, which keeps every index below in range: "/ResProto" has 9
  // characters and goes on, "-RESPROTO2" has 10 and is refused.
  if (argument.size() != kSwitch.size() + 1 || (argument[0] != '-' && argument[0] != '/')) return false;
  for (size_t i = 0; i < kSwitch.size(); ++i) {
    char c = argument[i + 1];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kSwitch[i]) return false;
  }
  return true;
}

// The process's arguments as the kernel keeps them, the program's name first.
std::vector<std::string> ProcessArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\0', start);
    // A last argument without its closing zero byte runs to the end of the text.
    if (end == std::string::npos) end = text.size();
    arguments.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

}  // namespace

bool HasResourcePrototypeSwitch(const std::vector<std::string>& arguments) {
  for (size_t i = 1; i < arguments.size(); ++i)
    if (IsSwitchText(arguments[i])) return true;
  return false;
}

bool TResourcePrototypeSwitch::Enabled() {
  // -1 stands for not asked yet; an empty source function counts as no arguments, so the switch is
  // off.
  if (m_enabled < 0) m_enabled = HasResourcePrototypeSwitch(m_commandLine ? m_commandLine() : std::vector<std::string>{}) ? 1 : 0;
  return m_enabled == 1;
}

bool IsResourcePrototypeEnabled() {
  static TResourcePrototypeSwitch processSwitch(ProcessArguments);
  return processSwitch.Enabled();
}

bool CLogicalRessourceHandler::MayShowHint(const TFormPresenter*) { return true; }

void CLogicalRessourceHandler::Edit() {
  TResProperties& form = ResPropertiesForm();
  form.SetText(m_text);
  // Any result other than Ok leaves m_text as it was.
  if (DialogServices().ShowModal(form) == ModalResult::Ok) m_text = form.GetText();
}

void CLogicalRessourceHandler::Clear() { m_text.clear(); }

std::string CLogicalRessourceHandler::GetText() { return m_text; }
