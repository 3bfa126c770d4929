// The forms of the test client: registered by name, made at the program's
// start in kTestClientFormOrder (the main window first).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

class TFormRegistry;
struct TTestClientContext;

inline constexpr std::string_view kMainWindowFormName = "TForm_TaviAPITestMain";
// The main window, then the alarm dialog and the macro action form, both hidden
// until the window shows them.
inline constexpr std::array<std::string_view, 3> kTestClientFormOrder{kMainWindowFormName, "TAlarmDlg",
                                                                      "TMakroAction"};

// Registers every form of the test client; they take the context, which must
// outlive them.
void RegisterTestClientForms(TFormRegistry& registry, const TTestClientContext& context);
// kTestClientFormOrder for TFormRegistry::CreateAll.
std::vector<std::string> TestClientFormOrder();
