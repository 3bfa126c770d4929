#include "setup/toolkit/option_item_editor.h"

#include <utility>

namespace {

TOptionItemEditor& Editor() {
  static TOptionItemEditor editor;
  return editor;
}

}  // namespace

void SetOptionItemEditor(TOptionItemEditor editor) { Editor() = std::move(editor); }

const TOptionItemEditor& OptionItemEditor() { return Editor(); }
