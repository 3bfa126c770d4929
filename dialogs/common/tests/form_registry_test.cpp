#include <gtest/gtest.h>

#include "dialogs/common/form_registry.h"

namespace {

// What the forms did, in order; each test starts it empty.
std::vector<std::string> g_log;

class TNamedForm : public TFormPresenter {
 public:
  explicit TNamedForm(std::string name) : TFormPresenter(std::move(name)) { Form().Add<TEditState>("E_Text"); }
  ~TNamedForm() override { g_log.push_back("free " + Name()); }

 protected:
  void FormCreate() override { g_log.push_back("create " + Name()); }
};

TFormFactory Factory(const std::string& name) {
  return [name] { return std::make_unique<TNamedForm>(name); };
}

TEST(FormRegistry, FormsAreMadeInTheGivenOrderAndFreedInReverse) {
  std::vector<std::string>& log = g_log;
  log.clear();
  {
    TFormRegistry registry;
    for (const char* name : {"TDlgUsers", "TDlgAlarms", "TDlgOptions", "TDlgAbout"}) registry.Register(name, Factory(name));
    // "TDlgTimeRanges" has no factory yet: it is left out.
    registry.CreateAll({"TDlgOptions", "TDlgTimeRanges", "TDlgUsers"});
    EXPECT_EQ(log, (std::vector<std::string>{"create TDlgOptions", "create TDlgUsers", "create TDlgAlarms",
                                             "create TDlgAbout"}));
    EXPECT_EQ(registry.Forms().size(), 4u);
    EXPECT_EQ(registry.Find("TDlgTimeRanges"), nullptr);
    log.clear();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"free TDlgAbout", "free TDlgAlarms", "free TDlgUsers", "free TDlgOptions"}));
}

TEST(FormRegistry, OnePresenterPerNameKeepsItsStateBetweenShowings) {
  std::vector<std::string>& log = g_log;
  log.clear();
  TFormRegistry registry;
  registry.Register("TDlgUsers", Factory("TDlgUsers"));
  TFormPresenter* users = registry.Create("TDlgUsers");
  ASSERT_NE(users, nullptr);
  users->Form().Get<TEditState>("E_Text").Text = "kept";
  users->BeginShow(true);
  users->Close(ModalResult::Ok);
  EXPECT_EQ(registry.Create("TDlgUsers"), users);
  registry.CreateAll();
  EXPECT_EQ(registry.FindAs<TNamedForm>("TDlgUsers"), users);
  EXPECT_EQ(users->Form().Get<TEditState>("E_Text").Text, "kept");
  EXPECT_EQ(std::count(log.begin(), log.end(), "create TDlgUsers"), 1);
  EXPECT_EQ(registry.Create("TDlgNone"), nullptr);
}

TEST(FormRegistry, RepeatedNamesAndWrongFactoriesAreRefused) {
  std::vector<std::string>& log = g_log;
  log.clear();
  TFormRegistry registry;
  registry.Register("A", Factory("A"));
  EXPECT_THROW(registry.Register("A", Factory("A")), std::invalid_argument);
  EXPECT_THROW(registry.Register("B", nullptr), std::invalid_argument);
  registry.Register("C", Factory("not C"));
  EXPECT_THROW(registry.Create("C"), std::logic_error);
}

}  // namespace
