#include "tools/testclient/illuminators_page.h"

#include <charconv>
#include <functional>

#include "messages/actions/act_illuminators.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/message_sender.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr char kPage[] = "TabSheet8";
constexpr char kGroup[] = "GB_Illuminator";

using TMakeAction = std::function<CAction*(int32_t id)>;

template <typename T>
TMakeAction Make() {
  return [](int32_t id) -> CAction* { return new T(id); };
}

struct TCommandButton {
  const char* Name;
  const char* Caption;
  TMakeAction Action;
};

// In the order of the two rows: the "on" buttons above the "off" buttons.
const TCommandButton kCommands[] = {
    {"Button1", "L 1", Make<CActIlluminatorLightOn>()},      {"Button2", "K 1", Make<CActIlluminatorOn>()},
    {"Button3", "U 1", Make<CActIlluminatorSpecFuncUOn>()},  {"Button4", "V 1", Make<CActIlluminatorSpecFuncVOn>()},
    {"Button6", "X 1", Make<CActIlluminatorSpecFuncXOn>()},  {"Button5", "Y 1", Make<CActIlluminatorSpecFuncYOn>()},
    {"Button7", "L 0", Make<CActIlluminatorLightOff>()},     {"Button8", "K 0", Make<CActIlluminatorOff>()},
    {"Button9", "U 0", Make<CActIlluminatorSpecFuncUOff>()}, {"Button10", "V 0", Make<CActIlluminatorSpecFuncVOff>()},
    {"Button11", "X 0", Make<CActIlluminatorSpecFuncXOff>()}, {"Button12", "Y 0", Make<CActIlluminatorSpecFuncYOff>()},
};

}  // namespace

TIlluminatorsPage::TIlluminatorsPage(TForm_TaviAPITestMain& window) : m_window(window), m_form(window.Form()) {
  TFormState& f = m_form;
  f.Get<TTabSheetState>(kPage).Layout = TLayout::Absolute;
  auto& group = f.Add<TGroupBoxState>(kGroup, kPage);
  group.Caption = "Raytec illuminator";
  group.Layout = TLayout::Absolute;
  group.Bounds = {8, 8, 420, 230};
  auto label = [&](const char* name, const char* caption, const char* focus, TBounds bounds) {
    auto& l = f.Add<TLabelState>(name, kGroup);
    l.Caption = caption;
    l.FocusControl = focus;
    l.Bounds = bounds;
  };
  label("Label_IL_GlobalID", "Illuminator ID:", "SE_IL_GlobalID", {12, 28, 90, 13});
  auto& id = f.Add<TSpinEditState>("SE_IL_GlobalID", kGroup);
  id.MinValue = 1;
  id.MaxValue = 999999;
  id.SetValue(1);
  id.Bounds = {110, 24, 80, 0};
  label("Label_IL_Intensity", "Light intensity:", "TB_IL_Intensity", {12, 64, 90, 13});
  auto& level = f.Add<TTrackBarState>("TB_IL_Intensity", kGroup);
  level.Min = 0;
  level.Max = 100;
  level.Frequency = 10;
  level.Bounds = {110, 58, 200, 30};
  auto button = [&](const char* name, const char* caption, TBounds bounds) {
    auto& b = f.Add<TButtonState>(name, kGroup);
    b.Caption = caption;
    b.Bounds = bounds;
  };
  button("BT_IL_QueryIntensity", "Query", {320, 22, 88, 25});
  button("BT_IL_SetIntensity", "Set to 0 %", {320, 60, 88, 25});
  auto& gauge = f.Add<TProgressBarState>("CG_IL_Intensity", kGroup);
  gauge.Min = 0;
  gauge.Max = 100;
  gauge.Colour = TColour::Navy;
  gauge.Visible = false;
  gauge.Bounds = {110, 96, 200, 20};
  // The special states' text in place of the gauge.
  auto& panel = f.Add<TLabelState>("PN_IL_Intensity", kGroup);
  panel.Colour = TColour::Navy;
  panel.TextColour = TColour::White;
  panel.Bold = true;
  panel.Alignment = TAlignment::Center;
  panel.Bounds = {110, 96, 200, 20};
  for (size_t k = 0; k < std::size(kCommands); ++k) {
    const int column = static_cast<int>(k % 6);
    const int row = static_cast<int>(k / 6);
    button(kCommands[k].Name, kCommands[k].Caption, {12 + 66 * column, 140 + 34 * row, 60, 25});
    window.On(kCommands[k].Name, TEventKind::Click,
              [this](TFormEvent& event) { Button1Click(m_form.Get<TButtonState>(event.Control).Caption); });
  }

  window.On("SE_IL_GlobalID", TEventKind::Change, [this](TFormEvent&) { BT_IL_QueryIntensityClick(); });
  window.On("BT_IL_QueryIntensity", TEventKind::Click, [this](TFormEvent&) { BT_IL_QueryIntensityClick(); });
  window.On("BT_IL_SetIntensity", TEventKind::Click, [this](TFormEvent&) { BT_IL_SetIntensityClick(); });
  window.On("TB_IL_Intensity", TEventKind::Change, [this](TFormEvent&) { TB_IL_IntensityChange(); });
}

bool TIlluminatorsPage::GlobalId(int32_t& id) const {
  const auto& edit = m_form.Get<TSpinEditState>("SE_IL_GlobalID");
  if (edit.Text.empty()) return false;
  id = edit.Value;
  return true;
}

void TIlluminatorsPage::Button1Click(const std::string& caption) {
  int32_t id = 0;
  if (!GlobalId(id)) return;
  for (const TCommandButton& command : kCommands)
    if (caption == command.Caption) {
      m_window.Sender().SendAction(command.Action(id));
      return;
    }
}

void TIlluminatorsPage::BT_IL_QueryIntensityClick() {
  int32_t id = 0;
  if (!GlobalId(id)) return;
  auto& panel = m_form.Get<TLabelState>("PN_IL_Intensity");
  panel.Caption.clear();
  panel.Visible = true;
  m_form.Get<TProgressBarState>("CG_IL_Intensity").Visible = false;
  m_window.Sender().SendAction(new CActIlluminatorGetDimLevel(id));
}

void TIlluminatorsPage::BT_IL_SetIntensityClick() {
  int32_t id = 0;
  if (!GlobalId(id)) return;
  m_window.Sender().SendAction(new CActIlluminatorSetDimLevel(id, m_form.Get<TTrackBarState>("TB_IL_Intensity").Position));
}

void TIlluminatorsPage::TB_IL_IntensityChange() {
  m_form.Get<TButtonState>("BT_IL_SetIntensity").Caption =
      "Set to " + std::to_string(m_form.Get<TTrackBarState>("TB_IL_Intensity").Position) + " %";
}

void TIlluminatorsPage::ShowDimLevel(CAction& action) {
  auto* reported = dynamic_cast<CActIlluminatorDimLevel*>(&action);
  if (!reported) return;
  // A text that is no number shows nothing.
  const std::string& text = m_form.Get<TSpinEditState>("SE_IL_GlobalID").Text;
  int32_t shown = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), shown);
  if (text.empty() || error != std::errc() || stop != text.data() + text.size()) return;
  if (reported->Illuminator() != shown) return;
  auto& panel = m_form.Get<TLabelState>("PN_IL_Intensity");
  auto& gauge = m_form.Get<TProgressBarState>("CG_IL_Intensity");
  const int32_t level = reported->Level();
  if (level < 0) {
    panel.Caption = level == -1 ? "DET" : level == -2 ? "PCF" : std::to_string(level);
    panel.Visible = true;
    gauge.Visible = false;
  } else {
    panel.Visible = false;
    gauge.Visible = true;
    gauge.Position = level;
  }
}
