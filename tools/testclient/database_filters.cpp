#include "tools/testclient/database_filters.h"

#include <string_view>

#include "base/time_stamp.h"
#include "messages/queries/db_queries.h"
#include "messages/tavi_message.h"
#include "tools/testclient/integer_caption.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/message_sender.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr char kPage[] = "TabSheet6";
constexpr int kRowPitch = 22;
constexpr int kFirstRow = 16;
constexpr int kLabelWidth = 106;
constexpr int kBoxWidth = 36;
constexpr int kEditWidth = 38;
constexpr int kBoundWidth = kBoxWidth + kEditWidth + 2;

enum class TFieldKind { Number, Text, Time, TriState };

struct TFilterField {
  const char* Name;  // X of CB_X_GE, Ed_X_GE and the like; for times the prefix of XLocalTime_GE
  const char* Caption;
  TFieldKind Kind;
};

constexpr TFilterField kActionFields[] = {
    {"ActionTypeID", "Action typeID", TFieldKind::Number},
    {"ActionTypeName", "Action type name", TFieldKind::Text},
    {"ActionKind", "Action kind", TFieldKind::Number},
    {"ActionPK", "Primary key", TFieldKind::Number},
    {"ActionQsmII", "Qsm II", TFieldKind::TriState},
    {"SenderID", "SenderID", TFieldKind::Number},
    {"SenderName", "Sender name", TFieldKind::Text},
    {"SenderDescr", "Sender descr", TFieldKind::Text},
    {"Action", "Action local time", TFieldKind::Time},
    {"ActionText", "Action text", TFieldKind::Text},
};

constexpr TFilterField kAlarmFields[] = {
    {"AlarmTypeID", "Alarm typeID", TFieldKind::Number},
    {"AlarmTypeName", "Alarm type name", TFieldKind::Text},
    {"AlarmTypeDescr", "Alarm type descr", TFieldKind::Text},
    {"Alarm", "Alarm local time", TFieldKind::Time},
    {"MonitorGroupID", "Monitor groupID", TFieldKind::Number},
    {"MonitorGroupName", "Monitor grp name", TFieldKind::Text},
    {"MonitorGroupDescr", "Monitor grp descr", TFieldKind::Text},
    {"AlarmText", "Alarm text", TFieldKind::Text},
    {"StartMonitorGroupID", "Start MG ID", TFieldKind::Number},
    {"StartMonitorGroupName", "Start MG name", TFieldKind::Text},
    {"StartMonitorGroupDescr", "Start MG descr", TFieldKind::Text},
    {"AlarmPK", "Primary key", TFieldKind::Number},
};

constexpr const char* kFlagGroups[][2] = {{"RG_Acknowledged", "Ack"}, {"RG_Quitted", "Quit"}, {"RG_QsmII", "QsmII"}};

class TFilterRows {
 public:
  TFilterRows(TFormState& form, std::string group) : m_form(form), m_group(std::move(group)) {}

  void Add(const TFilterField& field, TQsmSystemTime now) {
    const std::string name = field.Name;
    if (field.Kind == TFieldKind::TriState) {
      // In the third place of the row before, which has two bounds.
      auto& box = m_form.Add<TCheckBoxState>("CB_" + name, m_group);
      box.Caption = field.Caption;
      box.AllowGrayed = true;
      box.State = TCheckState::Grayed;
      box.Bounds = {kLabelWidth + 8 + 2 * kBoundWidth, m_top - kRowPitch + 2, kBoundWidth, 17};
      return;
    }
    Label(field.Caption);
    switch (field.Kind) {
      case TFieldKind::Number:
        for (int bound = 0; bound < 2; ++bound) Bound(name, bound, "0");
        break;
      case TFieldKind::Text:
        for (int bound = 0; bound < 3; ++bound) Bound(name, bound, "");
        break;
      case TFieldKind::TriState: break;
      case TFieldKind::Time:
        for (int bound = 0; bound < 2; ++bound) {
          if (bound == 1) Label("");
          const char* suffix = bound == 0 ? "_GE" : "_LE";
          auto& box = m_form.Add<TCheckBoxState>("CB_" + name + "LocalTime" + suffix, m_group);
          box.Caption = bound == 0 ? ">=" : "<=";
          box.Bounds = {kLabelWidth + 8, m_top + 2, kBoxWidth, 17};
          auto& date = m_form.Add<TDateTimePickerState>("DT_" + name + "LocalDate" + suffix, m_group);
          date.Mode = TPickerKind::Date;
          date.Date = {static_cast<int>(now.Year), static_cast<int>(now.Month), static_cast<int>(now.Day)};
          date.Bounds = {kLabelWidth + 8 + kBoxWidth, m_top, 104, 20};
          auto& time = m_form.Add<TDateTimePickerState>("DT_" + name + "LocalTime" + suffix, m_group);
          time.Mode = TPickerKind::Time;
          time.Time = {static_cast<int>(now.Hour), static_cast<int>(now.Minute), static_cast<int>(now.Second), 0};
          time.Bounds = {kLabelWidth + 8 + kBoxWidth + 106, m_top, 80, 20};
          if (bound == 0) m_top += kRowPitch;
        }
        break;
    }
    m_top += kRowPitch;
  }
  int Bottom() const { return m_top; }

 private:
  void Label(const char* caption) {
    auto& label = m_form.Add<TLabelState>(m_group + "_Label" + std::to_string(++m_labels), m_group);
    label.Caption = caption;
    label.Bounds = {6, m_top + 3, kLabelWidth, 13};
  }
  // Bound 0 ">=", 1 "<=", 2 "Li".
  void Bound(const std::string& name, int bound, const char* text) {
    static constexpr const char* kSuffixes[] = {"_GE", "_LE", "_LI"};
    static constexpr const char* kCaptions[] = {">=", "<=", "Li"};
    const int left = kLabelWidth + 8 + bound * kBoundWidth;
    auto& box = m_form.Add<TCheckBoxState>("CB_" + name + kSuffixes[bound], m_group);
    box.Caption = kCaptions[bound];
    box.Bounds = {left, m_top + 2, kBoxWidth, 17};
    auto& edit = m_form.Add<TEditState>("Ed_" + name + kSuffixes[bound], m_group);
    edit.Text = text;
    edit.Bounds = {left + kBoxWidth, m_top, kEditWidth, 20};
  }

  TFormState& m_form;
  std::string m_group;
  int m_labels = 0;
  int m_top = kFirstRow;
};

TQsmNativeDateTime PickedStamp(const TDateTimePickerState& date, const TDateTimePickerState& time) {
  TQsmNativeDateTime stamp;
  stamp.Time = ((time.Time.Hour * 60 + time.Time.Minute) * 60 + time.Time.Second) * 1000 + time.Time.Millisecond;
  stamp.Date = DayNumber(static_cast<uint32_t>(date.Date.Year), static_cast<uint32_t>(date.Date.Month),
                         static_cast<uint32_t>(date.Date.Day));
  return stamp;
}

}  // namespace

TDatabaseFilterPage::TDatabaseFilterPage(TForm_TaviAPITestMain& window) : m_window(window), m_form(window.Form()) {
  m_form.Get<TTabSheetState>(kPage).Layout = TLayout::Absolute;
  const TQsmSystemTime now = GetLocalSystemTime();
  auto group = [&](const char* name, const char* caption, TBounds bounds) {
    auto& box = m_form.Add<TGroupBoxState>(name, kPage);
    box.Caption = caption;
    box.Layout = TLayout::Absolute;
    box.Bounds = bounds;
  };
  constexpr int kGroupWidth = kLabelWidth + 8 + 3 * kBoundWidth + 6;
  group("GB_ActionFilter", "Actions", {4, 4, kGroupWidth, 0});
  TFilterRows actions(m_form, "GB_ActionFilter");
  for (const TFilterField& field : kActionFields) actions.Add(field, now);
  m_form.Get<TGroupBoxState>("GB_ActionFilter").Bounds.Height = actions.Bottom() + 4;

  group("GB_AlarmFilter", "Alarms", {kGroupWidth + 8, 4, kGroupWidth, 0});
  TFilterRows alarms(m_form, "GB_AlarmFilter");
  for (const TFilterField& field : kAlarmFields) alarms.Add(field, now);
  m_form.Get<TGroupBoxState>("GB_AlarmFilter").Bounds.Height = alarms.Bottom() + 4;

  // The alarms' flags under the actions' fields, within the width of their group.
  constexpr int kFlagWidth = (kGroupWidth - 2 * 4) / 3;
  int left = 4;
  for (const auto& [name, caption] : kFlagGroups) {
    auto& radio = m_form.Add<TRadioGroupState>(name, kPage);
    radio.Caption = caption;
    radio.Items = {"dc", "only", "not"};
    radio.ItemIndex = kDontCare;
    radio.Bounds = {left, actions.Bottom() + 12, kFlagWidth, 86};
    left += kFlagWidth + 4;
  }
}

bool TDatabaseFilterPage::Checked(const std::string& box) const { return m_form.Get<TCheckBoxState>(box).Checked(); }

int32_t TDatabaseFilterPage::Number(const std::string& edit) const {
  return IntegerOfCaption(m_form.Get<TEditState>(edit).Text);
}

void TDatabaseFilterPage::Send(CTaviMessage* filter) {
  CTaviMessage* answer = nullptr;
  m_window.Sender().SendAndLog(filter, answer);
  if (answer) answer->Release();
}

template <typename Make>
void TDatabaseFilterPage::Range(const std::string& field, Make make) {
  const bool low = Checked("CB_" + field + "_GE");
  const bool high = Checked("CB_" + field + "_LE");
  if (!low && !high) return;
  const int32_t minimum = low ? Number("Ed_" + field + "_GE") : 0;
  const int32_t maximum = high ? Number("Ed_" + field + "_LE") : 0;
  Send(make(minimum, maximum));
}

template <typename Make>
void TDatabaseFilterPage::Texts(const std::string& field, Make make) {
  static constexpr std::pair<const char*, int32_t> kModes[] = {
      {"_GE", kGreaterOrEqual}, {"_LE", kLessOrEqual}, {"_LI", kLike}};
  for (const auto& [suffix, mode] : kModes)
    if (Checked("CB_" + field + suffix)) Send(make(m_form.Get<TEditState>("Ed_" + field + suffix).Text.c_str(), mode));
}

void TDatabaseFilterPage::Keys(const std::string& field, int64_t queryHandle) {
  if (Checked("CB_" + field + "_GE")) Send(new CDBFPK_GrtEqu(queryHandle, Number("Ed_" + field + "_GE")));
  if (Checked("CB_" + field + "_LE")) Send(new CDBFPK_LowEqu(queryHandle, Number("Ed_" + field + "_LE")));
}

void TDatabaseFilterPage::Times(const std::string& prefix, int64_t queryHandle) {
  auto stamp = [&](const char* suffix) {
    return PickedStamp(m_form.Get<TDateTimePickerState>("DT_" + prefix + "LocalDate" + suffix),
                       m_form.Get<TDateTimePickerState>("DT_" + prefix + "LocalTime" + suffix));
  };
  if (Checked("CB_" + prefix + "LocalTime_GE")) Send(new CDBFLocalTime_GrtEqu(queryHandle, stamp("_GE")));
  if (Checked("CB_" + prefix + "LocalTime_LE")) Send(new CDBFLocalTime_LowEqu(queryHandle, stamp("_LE")));
}

template <typename Make>
void TDatabaseFilterPage::Flag(const char* group, Make make) {
  const int item = m_form.Get<TRadioGroupState>(group).ItemIndex;
  if (item == kOnly) Send(make(true));
  if (item == kNot) Send(make(false));
}

void TDatabaseFilterPage::SetActionFilters(int64_t h) {
  Range("ActionTypeID", [h](int32_t lo, int32_t hi) { return new CDBFTypeID(h, lo, hi); });
  Texts("ActionTypeName", [h](const char* text, int32_t mode) { return new CDBFTypeName(h, text, mode); });
  Range("ActionKind", [h](int32_t lo, int32_t hi) { return new CDBFActionKind(h, lo, hi); });
  Keys("ActionPK", h);
  const TCheckState qsm = m_form.Get<TCheckBoxState>("CB_ActionQsmII").State;
  if (qsm != TCheckState::Grayed) Send(new CDBFWithQsmIIRelation(h, qsm == TCheckState::Checked));
  Range("SenderID", [h](int32_t lo, int32_t hi) { return new CDBFSenderID(h, lo, hi); });
  Texts("SenderName", [h](const char* text, int32_t mode) { return new CDBFSenderName(h, text, mode); });
  Texts("SenderDescr", [h](const char* text, int32_t mode) { return new CDBFSenderDesc(h, text, mode); });
  Times("Action", h);
  Texts("ActionText", [h](const char* text, int32_t mode) { return new CDBFText(h, text, mode); });
}

void TDatabaseFilterPage::SetAlarmFilters(int64_t h) {
  Range("AlarmTypeID", [h](int32_t lo, int32_t hi) { return new CDBFTypeID(h, lo, hi); });
  Texts("AlarmTypeName", [h](const char* text, int32_t mode) { return new CDBFTypeName(h, text, mode); });
  Texts("AlarmTypeDescr", [h](const char* text, int32_t mode) { return new CDBFTypeDesc(h, text, mode); });
  Times("Alarm", h);
  Range("MonitorGroupID", [h](int32_t lo, int32_t hi) { return new CDBFMonitorGroupID(h, lo, hi); });
  Texts("MonitorGroupName", [h](const char* text, int32_t mode) { return new CDBFMonitorGroupName(h, text, mode); });
  Texts("MonitorGroupDescr", [h](const char* text, int32_t mode) { return new CDBFMonitorGroupDesc(h, text, mode); });
  Texts("AlarmText", [h](const char* text, int32_t mode) { return new CDBFText(h, text, mode); });
  Range("StartMonitorGroupID", [h](int32_t lo, int32_t hi) { return new CDBFStartMonitorGroupID(h, lo, hi); });
  Texts("StartMonitorGroupName",
        [h](const char* text, int32_t mode) { return new CDBFStartMonitorGroupName(h, text, mode); });
  Texts("StartMonitorGroupDescr",
        [h](const char* text, int32_t mode) { return new CDBFStartMonitorGroupDesc(h, text, mode); });
  Keys("AlarmPK", h);
  Flag("RG_Acknowledged", [h](bool value) { return new CDBFWithAck(h, value); });
  Flag("RG_Quitted", [h](bool value) { return new CDBFWithQuit(h, value); });
  Flag("RG_QsmII", [h](bool value) { return new CDBFWithQsmIIRelation(h, value); });
}
