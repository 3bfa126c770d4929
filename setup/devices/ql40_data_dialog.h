// TQL40DataDlg: "Video sensor settings" of one video sensor, or of the
// selected rows of the caller's list at once. The video input button writes
// the sensor's global id at once; everything else waits for OK.
#pragma once

#include <cstdint>

#include "dialogs/common/form_presenter.h"

class TVideoInput;
class TVideoSensor;
class TVideoInputList;

class TQL40DataDlg : public TFormPresenter {
 public:
  TQL40DataDlg();

  // The sensor of the first selected row, the caller's list (every selected
  // row is written; none: the sensor alone) and whether several are edited.
  void Edit(TVideoSensor* sensor, TListViewState* list, bool multiEdit);
  // The video input shown: the linked one at first, then the chosen one.
  TVideoInput* CurrentInput() const { return m_current; }

 protected:
  void FormActivate() override;

 private:
  TVideoInputList* VideoInputs() const;
  void ShowInput(TVideoInput* input);
  void VideoInputClick();
  void GlobalIDKeyDown(TFormEvent& event);
  void GlobalIDKeyUp();
  // Up (1) or down (-1) to the next global id at which a video input exists.
  void Step(int direction);
  void EnabledClick();
  void Confirm();

  TVideoSensor* m_sensor = nullptr;
  TListViewState* m_list = nullptr;
  bool m_multi = false;
  TVideoInput* m_current = nullptr;
};
