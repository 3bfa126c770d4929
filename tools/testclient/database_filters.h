// TDatabaseFilterPage: the page "DB filter" of the test client's main window.
// Per field of the logged actions and alarms a ">=" and a "<=" check box with
// an edit (text fields also a "Li" box), date and time pickers per time bound,
// the three-state box "Qsm II" of the actions and the three radio groups of
// the alarms' flags. SetActionFilters and SetAlarmFilters send the checked
// filters of a query through the window's sender, in the page's order.
#pragma once

#include <cstdint>
#include <string>

class TForm_TaviAPITestMain;
class TFormState;
namespace TaviAPI_Namespace {
class CTaviMessage;
}

class TDatabaseFilterPage {
 public:
  // Compare modes of the text filters.
  static constexpr int32_t kGreaterOrEqual = 1;
  static constexpr int32_t kLessOrEqual = -1;
  static constexpr int32_t kLike = 0;
  // Items of the radio groups "Ack", "Quit" and "QsmII".
  static constexpr int kDontCare = 0;
  static constexpr int kOnly = 1;
  static constexpr int kNot = 2;

  // Adds the page's controls to TabSheet6.
  explicit TDatabaseFilterPage(TForm_TaviAPITestMain& window);

  // Send the filters of the query; a numeric edit that holds no 32-bit
  // integer throws std::runtime_error "'x' is not a valid integer value"
  // after the filters before it went out.
  void SetActionFilters(int64_t queryHandle);
  void SetAlarmFilters(int64_t queryHandle);

 private:
  using CTaviMessage = TaviAPI_Namespace::CTaviMessage;
  template <typename Make>
  void Range(const std::string& field, Make make);
  template <typename Make>
  void Texts(const std::string& field, Make make);
  void Keys(const std::string& field, int64_t queryHandle);
  void Times(const std::string& prefix, int64_t queryHandle);
  // "only" sends the filter with true, "not" with false, "dc" nothing.
  template <typename Make>
  void Flag(const char* group, Make make);
  int32_t Number(const std::string& edit) const;
  bool Checked(const std::string& box) const;
  void Send(CTaviMessage* filter);

  TForm_TaviAPITestMain& m_window;
  TFormState& m_form;
};
