// A current setup, the scripted services and the two forms of the special
// conditions dialog made as the program makes them (the real condition engine),
// with files in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/logic/special_conditions_dlg.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/server_setup.h"

// Two templates: "Door" with the instances "front" and "back" over the
// parameters Cam and Zone, "Alarm" with the instance "a1".
inline const std::string kTwoTemplates =
    "<condition-list>"
    "<condition name=\"Door\"><instance-list>"
    "<instance name=\"front\"><replace id=\"Cam\" value=\"1\"/><replace id=\"Zone\" value=\"3\"/></instance>"
    "<instance name=\"back\"><replace id=\"Cam\" value=\"2\"/><replace id=\"Zone\" value=\"4\"/></instance>"
    "</instance-list><start-by><true/></start-by><on-start><action>OpenContact($Cam)</action></on-start>"
    "<on-stop><action>OpenContact($Zone)</action></on-stop>"
    "</condition>"
    "<condition name=\"Alarm\"><instance-list><instance name=\"a1\"/></instance-list>"
    "<start-by><true/></start-by><on-start/><on-stop/></condition>"
    "</condition-list>";

class SpecialConditionsTest : public ::testing::Test {
 protected:
  SpecialConditionsTest() {
    CurrentSetupReference() = &setup;
    RegisterSpecialConditionsForms(forms);
    forms.CreateAll();
    dialog = forms.FindAs<TSpecialConditionsDlg>("TSpecialConditionsDlg");
    char name[] = "/tmp/special_conditions_XXXXXX";
    folder = mkdtemp(name);
  }
  ~SpecialConditionsTest() override {
    CurrentSetupReference() = nullptr;
    std::filesystem::remove_all(folder);
  }

  TTaviConditionsSetupObject& Model() { return setup.SpecialConditions; }
  TTreeViewState& Tree() { return dialog->Form().Get<TTreeViewState>("TreeView"); }
  TTreeNode& Root() { return Tree().Root().Child(0); }
  // The child of that text; fails the test when there is none.
  static TTreeNode& Child(TTreeNode& parent, const std::string& text) {
    for (int i = 0; i < parent.Count(); ++i) {
      if (parent.Child(i).Text == text) return parent.Child(i);
    }
    ADD_FAILURE() << "no node " << text << " under " << parent.Text;
    static TTreeNode none;
    return none;
  }
  TTreeNode& Template(const std::string& name) { return Child(Root(), name); }
  TTreeNode& Instance(const std::string& templateName, const std::string& name) {
    return Child(Template(templateName), name);
  }
  static int Image(const TTreeNode& node) { return TSpecialConditionsDlg::ImageOf(node); }

  void Open(const std::string& text = {}) {
    Model().ConditionText = text;
    dialog->BeginShow(true);
  }
  void Select(TTreeNode& node) {
    dialog->Focus("TreeView");
    Tree().Selected = &node;
  }
  std::string Path(const std::string& name) const { return folder + "/" + name; }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::string Text(uint32_t id) { return TaviSetString(id); }

  CServerSetupObject setup;
  TScriptedDialogServices dialogs;
  TFormRegistry forms;
  TSpecialConditionsDlg* dialog = nullptr;
  std::string folder;
};
