// TEventConfigurationDlg ("Event settings"): one event of the setup with its
// trigger and auto stop settings, the time ranges it lives in and its four
// action lists, or the active state and description of several events at
// once. Nothing changes before OK.
#pragma once

#include <array>
#include <optional>

#include "dialogs/common/form_presenter.h"
#include "setup/logic/confirmed_remove.h"
#include "setup/logic/right_profile_dialog.h"
#include "setup/shared/list_frame.h"
#include "setup/shared/logical_ressource_handler.h"

class CTaviEvent;
class TMatchTemplateList;

inline constexpr char kEventConfigurationDialogName[] = "TEventConfigurationDlg";

class TEventConfigurationDlg : public TFormPresenter, public TEditDialogState<CTaviEvent> {
 public:
  static constexpr uint64_t kMaxEventID = 2000000000;
  static constexpr size_t kFrames = 4;

  // resourcePrototype: the frames show the logical-resource line.
  TEventConfigurationDlg(TSetupSource setup, bool resourcePrototype);

  // The frames in the order StartBy, StopBy, OnStart, OnStop.
  TListFrameModel& Frame(size_t index) { return *m_frames[index]; }
  CLogicalRessourceHandler& ResourceHandler(size_t index) { return m_handlers[index]; }

 protected:
  void FormCreate() override;
  void FormActivate() override;
  void FormClose() override;

 private:
  void UpdateControls();
  void OkClick();
  void CancelClick();
  static std::array<TMatchTemplateList*, kFrames> ListsOf(CTaviEvent& event);

  TSetupSource m_setup;
  bool m_resourcePrototype;
  std::array<CLogicalRessourceHandler, kFrames> m_handlers;
  std::array<std::optional<TListFrameModel>, kFrames> m_frames;
};
