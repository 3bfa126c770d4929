// The Qt host pushing a list view of 10,000 rows, each with the state
// picture, into its widget (offscreen): the cost of opening a long list such
// as the event list of a large setup.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "dialogs/common/form_presenter.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/list_view_state.h"

namespace {

class TLongList : public TFormPresenter {
 public:
  TLongList() : TFormPresenter("TLongList") {
    Form().Caption = "Events";
    Form().ClientWidth = 400;
    Form().ClientHeight = 300;
    Form().Add<TListViewState>("List").Columns = {{"Global ID", 100}, {"Name", 200}};
  }
  void Fill(int rows) {
    auto& list = Form().Get<TListViewState>("List");
    list.Clear();
    for (int i = 0; i < rows; ++i) {
      TListItem& item = list.Add();
      item.Caption = std::to_string(i + 1);
      item.SubItems = {"Event " + std::to_string(i + 1)};
      item.StateIndex = 0;
    }
  }
};

void BM_PushTenThousandRows(benchmark::State& state) {
  TLongList form;
  THostWindow& window = HostWindowOf(form);
  for (auto _ : state) {
    state.PauseTiming();
    form.Fill(0);
    window.Push();
    form.Fill(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    window.Push();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PushTenThousandRows)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
