// What the forms of TaviText share for the program's run: the document of the
// settings with its storage module, the copies of the print command, and the
// hooks through which the send dialogs and the option commands plug in.
#pragma once

#include <functional>
#include <string>

#include "compat/clock.h"
#include "tools/tavitext/io_module.h"
#include "tools/tavitext/send_hooks.h"
#include "tools/tavitext/text_table_document.h"

namespace tavitext {

class TAboutForm;
class TEditPositionForm;
class TSendModule;
class TSizeForm;
class TSpecialTextForm;
class TEditTextForm;
class TIOProgressForm;
class TMainForm;
class TMakrolist;
class TNonVisuals;
class TPrintForm;

struct TTaviTextContext {
  TTextTableDocument Document;
  TIOModule IOModule{Document};
  // The copies of every print command; the printer dialog changes it.
  int PrintCopies = 1;

  // The program's forms, once made.
  TMainForm* MainForm = nullptr;
  TMakrolist* MacroChooser = nullptr;
  TEditTextForm* TextEditor = nullptr;
  TIOProgressForm* Progress = nullptr;
  TAboutForm* About = nullptr;
  TPrintForm* Print = nullptr;
  TNonVisuals* NonVisuals = nullptr;
  TEditPositionForm* PositionEditor = nullptr;
  TSizeForm* SizeForm = nullptr;
  TSpecialTextForm* SpecialTextForm = nullptr;
  TSendModule* SendModule = nullptr;

  // The send dialog and the send run; none shows nothing.
  ISendDialog* SendDialog = nullptr;
  ISendProgress* SendProgress = nullptr;
  // The print run after the print choice's OK; none does nothing. The
  // commands of the Options menu, when set, run instead of the main window's own.
  std::function<void()> PrintCommand;
  std::function<void()> SpecialTextsCommand;
  std::function<void()> ChangeSizeCommand;
  // The local time of the text previews.
  std::function<compat::CalendarTime()> TextClock = [] { return compat::LocalTime(); };
};

}  // namespace tavitext
