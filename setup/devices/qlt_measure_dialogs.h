// The QLT measuring dialogs: the live monitor of one video input (a bar per
// measurement, the client's minimum and average, a running live average and a
// proposed threshold) and the automatic fetch over the selected threshold
// values. Both ask the server through a threshold query, by default the
// setup connection's.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "dialogs/common/form_presenter.h"
#include "setup/devices/threshold_query.h"

class CThresholdValue;

// The on-line time as the monitor shows it: seconds below 120, minutes up to
// 7199 seconds, days above 172799 seconds, hours otherwise.
std::string OnLineText(int32_t seconds);

class TQLTMeasureSingleDlg : public TFormPresenter {
 public:
  // The graph's scale: values 0 to 160 over its height.
  static constexpr int kGraphWidth = 300;
  static constexpr int kGraphHeight = 100;
  static constexpr int kScale = 160;
  static constexpr int kBarWidth = 5;

  struct TBar {
    int Height;
    TColour Colour;
  };

  TQLTMeasureSingleDlg();

  // The QLT interface, the local video input, its name (may be empty) and the
  // current threshold.
  void SetUp(int64_t interfaceId, int32_t localId, const std::string& inputName, int32_t threshold);
  // The threshold Apply last took (the handed one without Apply).
  int32_t OldThreshold() const { return m_oldThreshold; }
  int32_t NewThreshold() const { return m_newThreshold; }
  // Oldest first.
  const std::deque<TBar>& Bars() const { return m_bars; }
  // The top of a mark ("AVGLine", "MinLine", "ValueLine") in the graph.
  int MarkTop(const std::string& mark) const;
  // One tick of the timer.
  void Tick();

  TThresholdQuery Query = [](int64_t iface, int32_t local, int32_t timeout, TThresholdInfo& info) {
    return QueryThresholdInfo(iface, local, timeout, info);
  };

 protected:
  void FormCreate() override;
  void FormActivate() override;
  void FormClose() override;

 private:
  void ShowResult(int32_t value, const TThresholdInfo& info);
  void PlaceMark(const char* mark, int32_t value);
  void SourceChange();
  void SetNewThreshold(int32_t source);
  void ApplyClick();
  void UpdateChange();
  void StartTimer();
  void StopTimer();
  void Paint();

  int64_t m_interfaceId = 0;
  int32_t m_localId = 0;
  std::string m_inputName;
  int32_t m_oldThreshold = 0;
  int32_t m_newThreshold = 0;
  int64_t m_sum = 0;
  int32_t m_count = 0;
  int32_t m_minimum = 0;
  int32_t m_average = 0;
  int32_t m_live = 0;
  std::deque<TBar> m_bars;
  int m_markTops[3] = {};
  int m_timer = 0;
  int m_interval = 1000;
  bool m_ticking = false;
};

class TQLTMeasureMultipleDlg : public TFormPresenter {
 public:
  TQLTMeasureMultipleDlg();

  // The QLT interface, its threshold list (the selected rows are fetched) and
  // the rule: adjust % of the client average (else the client minimum).
  // Fewer than two selected rows go without the dialog. Any failure is told
  // in an error box at the end.
  void Run(int64_t interfaceId, TListViewState* list, int32_t adjust, bool useAverage);
  int Failures() const { return m_failures; }
  int SyncFailures() const { return m_syncFailures; }
  // One tick of the timer.
  void Tick();

  TThresholdQuery Query = [](int64_t iface, int32_t local, int32_t timeout, TThresholdInfo& info) {
    return QueryThresholdInfo(iface, local, timeout, info);
  };

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void Process(TListItem& item);
  void StopTimer();

  int64_t m_interfaceId = 0;
  TListViewState* m_list = nullptr;
  int32_t m_adjust = 0;
  bool m_useAverage = true;
  TListItem* m_item = nullptr;
  int m_failures = 0;
  int m_syncFailures = 0;
  int m_timer = 0;
  bool m_ticking = false;
};
