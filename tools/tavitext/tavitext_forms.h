// The forms of TaviText for one run of the program, made in the start order:
// the main window, the macro chooser, the text editor, the about box, the edit actions, the
// print dialog, the progress dialog, the position editor, the two dialogs of
// the Options menu, the send dialog and the send progress dialog.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/form_registry.h"
#include "tools/tavitext/tavitext_context.h"

namespace tavitext {

class TMainForm;
class TNonVisuals;
class TSendModule;
class ISendPort;

inline constexpr const char* kApplicationTitle = "TaviText";

void RegisterTaviTextForms(TFormRegistry& registry, TTaviTextContext& context);

class TTaviTextProgram {
 public:
  TTaviTextProgram();
  // With the port the send run writes to (a test's recording port).
  explicit TTaviTextProgram(std::unique_ptr<ISendPort> port);
  ~TTaviTextProgram();
  TTaviTextProgram(const TTaviTextProgram&) = delete;
  TTaviTextProgram& operator=(const TTaviTextProgram&) = delete;

  TTaviTextContext Context;
  // The matrix's serial port and the send module over it.
  std::unique_ptr<ISendPort> SendPort;
  std::unique_ptr<TSendModule> SendModule;
  TFormRegistry Forms;
  std::unique_ptr<TNonVisuals> NonVisuals;

  TMainForm& MainForm() const;
};

}  // namespace tavitext
