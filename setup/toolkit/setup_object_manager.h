// CQX_SetupObjectManager: owns the setup the program edits (the current
// setup) and its last committed state (a tree), makes new setups, imports and
// exports .set files, reads the setup from the server and writes the committed
// state back through the setup connection, runs the tree editor over the whole
// setup and keeps the modified flag behind the save question. Dialogs edit the
// current setup in place; the main form commits or reverts afterwards. All on
// the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "setup/toolkit/shell_text.h"

class CQX_Connection;
class CServerSetupObject;
class TFormPresenter;
class TQsmRegistry;

// Where the current setup came from.
namespace SetupSource {
inline constexpr int New = 0;
inline constexpr int File = 1;
inline constexpr int Server = 2;
}  // namespace SetupSource

// The registry tree editor over a whole setup: made per use with the format
// flag and the tree it may replace (both stay the caller's); its modal result
// 1 takes the edited tree. Registered by the editor's library; none: the tree
// edit answers false.
using TRegistryEditorFactory =
    std::function<std::unique_ptr<TFormPresenter>(bool& taviSetFormat, std::unique_ptr<TQsmRegistry>& tree)>;
void SetRegistryEditorFactory(TRegistryEditorFactory factory);

class CQX_SetupObjectManager {
 public:
  // form: the main form (may be none); the current setup is emptied.
  CQX_SetupObjectManager(TFormPresenter* form, CQX_Connection& connection);
  // Deletes the current setup and the committed tree.
  ~CQX_SetupObjectManager();
  CQX_SetupObjectManager(const CQX_SetupObjectManager&) = delete;
  CQX_SetupObjectManager& operator=(const CQX_SetupObjectManager&) = delete;

  TFormPresenter* Form;
  CServerSetupObject*& Setup;  // the program-wide current setup
  int Source = SetupSource::New;
  bool Modified = false;
  std::string FileName;
  CQX_Connection& Connection;
  bool TaviSetFormat = true;
  std::unique_ptr<TQsmRegistry> Committed;  // root "Halcyra Parameters"
  int64_t LoginUserID = 0;
  bool LoginMayAdminister = false;

  // A new committed tree from the current setup; sets Modified. True without a
  // current setup.
  bool Commit();
  // The current setup rebuilt from the committed tree; a setup that cannot be
  // rebuilt keeps the edited one.
  void Revert();
  // The save question while Modified is set; false when the operator cancels.
  // captionId names the caller (10950, 10960, 10962, 10964).
  bool AskToSave(uint32_t captionId = ShellText::Caption);
  bool NewSetup();
  // The setup of a .set file the operator picks; an imported setup counts as
  // modified, and so does every user.
  bool ImportFromFile();
  // The committed tree into a .set file the operator picks.
  void ExportToFile();
  // The setup of the file at path replaces the current one; its error box
  // takes the caption of captionId.
  bool LoadFromFile(uint32_t captionId, const std::string& path);
  bool ReadFromServer();
  // The committed tree to the server.
  bool WriteToServer();
  // The whole setup edited as a tree in the registry tree editor.
  bool EditAsRegistry();
  // The login user of the open connection, looked up in the current setup.
  void SetLoginUser(const std::string& userName);
  bool LoginMayAdministerUsers() const;

 private:
  void MarkUsersModified(bool modified);
};
