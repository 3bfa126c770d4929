// TIlluminatorsPage: the page "Illuminators" of the test client's main window.
// One illuminator by its global id (SE_IL_GlobalID): twelve buttons switch its
// light, itself and four special functions on and off, "Query" asks for its
// dim level, the set button sets the track bar's level. The reported level is
// shown on the gauge (0 to 100) or, for the special states, as a text on the
// panel PN_IL_Intensity. Everything is sent through the window's send routine.
#pragma once

#include <cstdint>
#include <string>

class TForm_TaviAPITestMain;
class TFormState;
namespace TaviAPI_Namespace {
class CAction;
}

class TIlluminatorsPage {
 public:
  // Adds the page's controls to TabSheet8 and binds their events.
  explicit TIlluminatorsPage(TForm_TaviAPITestMain& window);

  // The twelve command buttons: the action of the caption, none for another one.
  void Button1Click(const std::string& caption);
  // "Query" and every change of SE_IL_GlobalID.
  void BT_IL_QueryIntensityClick();
  void BT_IL_SetIntensityClick();
  void TB_IL_IntensityChange();
  // An IlluminatorDimLevel action received from the server.
  void ShowDimLevel(TaviAPI_Namespace::CAction& action);

 private:
  // The id of SE_IL_GlobalID; false while its text is empty.
  bool GlobalId(int32_t& id) const;

  TForm_TaviAPITestMain& m_window;
  TFormState& m_form;
};
