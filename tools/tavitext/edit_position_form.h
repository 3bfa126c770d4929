// TEditPositionForm ("Edit position"): places the seven kinds of text on a
// picture of the monitor, separately for each of the four group combinations.
// The caller copies its seven position entries into WorkEntries, chooses a
// combination with Loading set, shows the form modally and on OK copies the
// working entries back.
//
// Every marker refers to the position it shows: after ShowCombination the one
// of its kind's working entry at the chosen combination, so moving a marker
// edits the working entry directly.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "dialogs/common/form_presenter.h"
#include "tools/tavitext/rk4_types.h"
#include "tools/tavitext/text_position.h"

namespace tavitext {

class TEditPositionForm : public TFormPresenter {
 public:
  TEditPositionForm();

  // The picture of the monitor in the form.
  static constexpr TBounds kMonitor{28, 68, 257, 237};
  // The markers and the tool buttons, by position kind.
  static const std::array<const char*, kPositionKinds> kMarkers;
  static const std::array<const char*, kPositionKinds> kButtons;

  std::array<TPositionEntry, kPositionKinds> WorkEntries;
  bool Loading = false;
  bool LastInputGroup1 = true;
  bool LastOutputGroupA = true;

  // The position of a point of the monitor picture; always active.
  static TTextPosition PositionAt(int x, int y);
  static std::string Describe(const TTextPosition& position);
  // The combination of the radio buttons, and of the Last flags.
  int ShownCombination() const;
  int LastCombination() const;

  // The kind of a marker or a tool button by its name (case does not
  // matter); -1 for another control.
  static int KindOfMarker(std::string_view name);
  static int ImageOfButton(std::string_view name);
  // The position a marker shows.
  const TTextPosition& MarkerPosition(int kind) const { return *m_shown[static_cast<size_t>(kind)]; }
  // The markers whose position is another object equal to this one.
  int CountSame(const TTextPosition& position) const;
  void PlaceImage(int kind);

  void ShowCombination();
  void StoreCombination();

 protected:
  void FormCreate() override;
  void FormShow() override;

 private:
  void MonImageDragOver(TFormEvent& event);
  void InputImgDragOver(TFormEvent& event, int kind);
  void InputButtonClick(int kind);
  void InputGroup1Click();

  // Each marker's own position until a combination is shown.
  std::array<TTextPosition, kPositionKinds> m_own;
  std::array<TTextPosition*, kPositionKinds> m_shown{};
};

}  // namespace tavitext
