#include "tools/testclient/statistics_page.h"

#include <string>

#include "dialogs/common/form_presenter.h"
#include "tools/testclient/integer_caption.h"

namespace {

constexpr int kRowHeight = 17;
constexpr int kTop = 6;

// The counter's number plus one; a caption that is no number is refused as
// the user would see it.
void AddOne(TLabelState& counter) { counter.Caption = std::to_string(int64_t{IntegerOfCaption(counter.Caption)} + 1); }

TLabelState& Counter(TFormState& form, const std::string& name, const std::string& page, TBounds bounds) {
  auto& counter = form.Add<TLabelState>(name, page);
  counter.Caption = "0";
  counter.Alignment = TAlignment::Right;
  counter.Bounds = bounds;
  return counter;
}

}  // namespace

TStatisticsPage::TStatisticsPage(TFormPresenter& form, const std::string& page) : m_form(form.Form()) {
  m_form.Get<TTabSheetState>(page).Layout = TLayout::Absolute;
  for (size_t i = 0; i < kStatisticsEvents.size(); ++i) {
    const std::string name(kStatisticsEvents[i].Name);
    const int top = kTop + kRowHeight * static_cast<int>(i);
    auto& box = m_form.Add<TCheckBoxState>("CB_" + name, page);
    box.Caption = kStatisticsEvents[i].Caption;
    box.SetChecked(true);
    box.Bounds = {8, top, 150, 17};
    auto& shape = m_form.Add<TShapeState>("Sh_" + name, page);
    shape.Shape = TShapeKind::Circle;
    shape.Brush = TColour::Lime;
    shape.Bounds = {164, top + 2, 13, 13};
    m_events[i] = {&box, &shape, &Counter(m_form, "Lab_" + name, page, {184, top + 2, 60, 13})};
  }
  m_form.Add<TLabelState>("Label_NotificationsReceived", page).Caption = "Notifications received";
  m_form.Get<TLabelState>("Label_NotificationsReceived").Bounds = {300, kTop + 2, 150, 13};
  m_notificationsReceived = &Counter(m_form, "Lab_NotificationsReceived", page, {450, kTop + 2, 60, 13});
  m_form.Add<TLabelState>("Label_MessagesSent", page).Caption = "Messages sent";
  m_form.Get<TLabelState>("Label_MessagesSent").Bounds = {300, kTop + 2 + kRowHeight, 150, 13};
  m_messagesSent = &Counter(m_form, "Lab_MessagesSent", page, {450, kTop + 2 + kRowHeight, 60, 13});
  auto& reset = m_form.Add<TButtonState>("Btn_ResetDisplay", page);
  reset.Caption = "Reset";
  reset.Bounds = {8, kTop + kRowHeight * static_cast<int>(kStatisticsEvents.size()) + 6, 75, 25};
  form.On("Btn_ResetDisplay", TEventKind::Click, [this](TFormEvent&) { Btn_ResetDisplayClick(); });
}

void TStatisticsPage::CountEvent(const TCheckBoxState* checkBox, TShapeState* shape, bool reset, TLabelState* counter) {
  if (checkBox && !checkBox->Checked()) return;
  for (auto& event : m_events) event.Shape->Brush = TColour::Lime;
  if (shape) shape->Brush = TColour::Red;
  if (counter) AddOne(*counter);
  if (reset) {
    for (auto& event : m_events) event.Counter->Caption = "0";
    m_notificationsReceived->Caption = "0";
    m_messagesSent->Caption = "0";
  }
}

void TStatisticsPage::Count(std::string_view name) {
  for (size_t i = 0; i < kStatisticsEvents.size(); ++i)
    if (kStatisticsEvents[i].Name == name) CountEvent(m_events[i].CheckBox, m_events[i].Shape, false, m_events[i].Counter);
}

void TStatisticsPage::CountNotification(int32_t type, bool error) {
  AddOne(*m_notificationsReceived);
  if (error)
    Count("CallbackError");
  else if (type == 0)
    Count("SetupModified");
  else if (type == 10)
    Count("DisconnectedNotify");
  else if (type == 11)
    Count("GoingShutdown");
}

void TStatisticsPage::CountSystemAction(int32_t typeId) {
  for (size_t i = 0; i < kStatisticsEvents.size(); ++i)
    if (kStatisticsEvents[i].TypeId == typeId && typeId >= 0)
      CountEvent(m_events[i].CheckBox, m_events[i].Shape, false, m_events[i].Counter);
}

void TStatisticsPage::CountMessageSent() { AddOne(*m_messagesSent); }

void TStatisticsPage::Btn_ResetDisplayClick() { CountEvent(nullptr, nullptr, true, nullptr); }
