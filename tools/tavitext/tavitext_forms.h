// The forms of TaviText for one run of the program, made in the start order:
// the main window, the macro chooser, the text editor, the about box, the edit actions, the
// print dialog, the progress dialog, the position editor and the two
// dialogs of the Options menu.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dialogs/common/form_registry.h"
#include "tools/tavitext/tavitext_context.h"

namespace tavitext {

class TMainForm;
class TNonVisuals;

inline constexpr const char* kApplicationTitle = "TaviText";

void RegisterTaviTextForms(TFormRegistry& registry, TTaviTextContext& context);

class TTaviTextProgram {
 public:
  TTaviTextProgram();
  ~TTaviTextProgram();
  TTaviTextProgram(const TTaviTextProgram&) = delete;
  TTaviTextProgram& operator=(const TTaviTextProgram&) = delete;

  TTaviTextContext Context;
  TFormRegistry Forms;
  std::unique_ptr<TNonVisuals> NonVisuals;

  TMainForm& MainForm() const;
};

}  // namespace tavitext
