#include "setup/toolkit/setup_object_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "compat/file_util.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_presenter.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/save_question.h"
#include "setup/toolkit/set_file.h"
#include "setup/toolkit/setup_connection.h"
#include "setup/toolkit/taviset_string.h"
#include "setup/toolkit/temporary_file.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/setup_stream_file.h"

namespace {

// The user-manager right of a user's access profile.
constexpr int32_t kUserManagerRight = 0x1;
constexpr int64_t kSysAdminID = 1;

TRegistryEditorFactory& RegistryEditorFactory() {
  static TRegistryEditorFactory factory;
  return factory;
}

// The hourglass for a step; the message loop runs once before it starts.
class THourglass {
 public:
  THourglass() { DialogServices().ProcessMessages(); }

 private:
  TBusyCursor m_cursor;
};

void ErrorBox(uint32_t captionId, uint32_t textId, uint32_t detailId = 0) {
  ErrorDialogById(captionId, textId, detailId, ButtonsOK, 0);
}

std::unique_ptr<CServerSetupObject> SetupFromTree(const TQsmRegistry& tree) {
  auto setup = std::make_unique<CServerSetupObject>(&TaviSetSetupFactory());
  setup->LoadFromTree(tree);
  return setup;
}

std::unique_ptr<TQsmRegistry> TreeFromSetup(CServerSetupObject& setup) {
  auto tree = std::make_unique<TQsmRegistry>(CServerSetupObject::kRootName);
  setup.SaveToTree(*tree);
  return tree;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The refusal text of the server's reply.
uint32_t RefusalTextId(const std::string& reply) {
  if (reply.find("ACTIVE ALARMS") != std::string::npos) return ShellText::TransferRefusedActiveAlarms;
  if (reply.find("DATABASE NOT READY") != std::string::npos) return ShellText::TransferRefusedDatabaseNotReady;
  return ShellText::TransferRefused;
}

}  // namespace

void SetRegistryEditorFactory(TRegistryEditorFactory factory) { RegistryEditorFactory() = std::move(factory); }

CQX_SetupObjectManager::CQX_SetupObjectManager(TFormPresenter* form, CQX_Connection& connection)
    : Form(form), Setup(CurrentSetupReference()), Connection(connection) {
  Setup = nullptr;
}

CQX_SetupObjectManager::~CQX_SetupObjectManager() {
  delete Setup;
  Setup = nullptr;
}

void CQX_SetupObjectManager::MarkUsersModified(bool modified) {
  if (Setup == nullptr) return;
  Setup->Users().ForEachUser([modified](CGeneralUser& user) { user.SetModified(modified); });
}

bool CQX_SetupObjectManager::Commit() {
  if (Setup == nullptr) return true;
  THourglass hourglass;
  Modified = true;
  try {
    Committed = TreeFromSetup(*Setup);
    return true;
  } catch (...) {
    return false;
  }
}

void CQX_SetupObjectManager::Revert() {
  if (!Committed) return;
  THourglass hourglass;
  try {
    std::unique_ptr<CServerSetupObject> setup = SetupFromTree(*Committed);
    delete Setup;
    Setup = setup.release();
  } catch (...) {
    // The edited setup stays.
  }
}

bool CQX_SetupObjectManager::AskToSave(uint32_t /*captionId*/) {
  if (Setup == nullptr || !Modified) return true;
  while (Modified) {
    TTQX_DlgSaveSO question(Connection.Connected, Source == SetupSource::Server);
    const int result = DialogServices().ShowModal(question);
    if (result == ModalResult::Yes) {
      if (question.ServerChosen()) {
        WriteToServer();
      } else {
        ExportToFile();
      }
    } else if (result == ModalResult::No) {
      Modified = false;
      return true;
    } else {
      return false;
    }
  }
  return true;
}

bool CQX_SetupObjectManager::NewSetup() {
  if (!AskToSave(ShellText::NewSetup)) return false;
  {
    THourglass hourglass;
    try {
      auto tree = std::make_unique<TQsmRegistry>(CServerSetupObject::kRootName);
      std::unique_ptr<CServerSetupObject> setup = SetupFromTree(*tree);
      delete Setup;
      Setup = setup.release();
      Committed = std::move(tree);
    } catch (...) {
      return false;
    }
  }
  const bool committed = Commit();
  Modified = false;
  Source = SetupSource::New;
  return committed;
}

bool CQX_SetupObjectManager::LoadFromFile(uint32_t captionId, const std::string& path) {
  if (path.empty()) return false;
  std::unique_ptr<TQsmRegistry> tree;
  std::unique_ptr<CServerSetupObject> setup;
  bool read = false;
  bool exchanged = false;
  std::string tooLarge;
  {
    THourglass hourglass;
    try {
      tree = ReadSetFile(path, CServerSetupObject::kRootName);
      setup = SetupFromTree(*tree);
      read = true;
      delete Setup;
      Setup = setup.release();
      Committed = std::move(tree);
      Modified = false;
      exchanged = true;
    } catch (const ESetFileTooLarge& error) {
      tooLarge = error.what();
    } catch (...) {
    }
  }
  // The boxes come after the hourglass.
  if (!tooLarge.empty()) {
    ShowMessageDialog(TMessageType::Error, TaviSetString(captionId), TaviSetString(ShellText::Error),
                      TaviSetString(ShellText::CannotOpenFile) + "\n" + tooLarge, ButtonsOK, 0);
  } else if (!read) {
    ErrorBox(captionId, ShellText::Error, ShellText::CannotOpenFile);
  } else if (!exchanged) {
    ErrorBox(captionId, ShellText::Error);
  }
  return exchanged;
}

bool CQX_SetupObjectManager::ImportFromFile() {
  if (!AskToSave()) return false;
  TFileDialogRequest request;
  request.DefaultExt = TaviSetString(ShellText::SetExtension);
  request.Filter = TaviSetString(ShellText::ImportFilter);
  request.Options = FilePathMustExist | FileMustExist;
  request.FileName = FileName.empty() ? TaviSetString(ShellText::DefaultFileName) : FileName;
  if (!DialogServices().OpenFileDialog(request)) return false;
  if (!LoadFromFile(ShellText::Import, request.FileName)) return false;
  FileName = request.FileName;
  Source = SetupSource::File;
  MarkUsersModified(true);
  Commit();
  return true;
}

void CQX_SetupObjectManager::ExportToFile() {
  if (!Committed) return;
  TFileDialogRequest request;
  request.FileName = FileName.empty() ? TaviSetString(ShellText::DefaultFileName) : FileName;
  request.DefaultExt = TaviSetString(ShellText::SetExtension);
  request.Filter =
      TaviSetString(TaviSetFormat ? ShellText::TaviSetExportFilter : ShellText::QuasmereExportFilter);
  request.Options = FileOverwritePrompt | FilePathMustExist;
  if (!DialogServices().SaveFileDialog(request)) return;
  const std::string path = request.FileName;

  // A file without its owner's write bit is read only: asked first, made
  // writable for the export and read only again afterwards.
  struct stat info {};
  bool restoreMode = false;
  if (stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0) {
    if (ConfirmDialogById(ShellText::Export, ShellText::FileIsReadOnly, ShellText::ReplaceIt, ButtonsYesNo,
                          ModalResult::No) != ModalResult::Yes)
      return;
    if (chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR) != 0) return;
    restoreMode = true;
  }

  FileName = path;
  bool written = false;
  int err = 0;
  {
    THourglass hourglass;
    written = WriteSetFile(*Committed, path);
    err = errno;
    if (written) Modified = false;
  }
  if (!written)
    ShowMessageDialog(TMessageType::Error, TaviSetString(ShellText::Export),
                      TaviSetString(ShellText::FileWriteError) + "\n" + compat::FileErrorText(path, err), "", ButtonsOK,
                      0);
  if (restoreMode) chmod(path.c_str(), info.st_mode & 07777);
}

bool CQX_SetupObjectManager::ReadFromServer() {
  std::string path;
  uint32_t errorId = 0;
  if (!Connection.ReadSetup(path, errorId)) {
    ErrorBox(ShellText::Connect, errorId);
    return false;
  }
  const bool loaded = LoadFromFile(ShellText::Connect, path);
  unlink(path.c_str());
  // A setup that did not load leaves the current one as it was.
  if (!loaded) return false;
  Source = SetupSource::Server;
  MarkUsersModified(false);
  Commit();
  Modified = false;
  return true;
}

bool CQX_SetupObjectManager::WriteToServer() {
  if (!Committed) return false;
  std::string path;
  const int fd = CreateTemporaryFile(path);
  if (fd < 0) {
    ErrorBox(ShellText::SetupToServer, ShellText::CannotCreateTmpFile);
    return false;
  }
  // Only the descriptor names the file from here on: closing it removes it.
  unlink(path.c_str());
  bool prepared = false;
  try {
    TRegMemoryStream bytes;
    Committed->Write(bytes);
    prepared = WriteAll(fd, bytes.Written()) && lseek(fd, 0, SEEK_SET) == 0;
  } catch (...) {
    prepared = false;
  }
  if (!prepared) {
    close(fd);
    ErrorBox(ShellText::SetupToServer, ShellText::Error);
    return false;
  }
  std::string reply;
  const bool written = Connection.WriteSetup(fd, reply);
  close(fd);
  if (!written) {
    ErrorBox(ShellText::SetupToServer, RefusalTextId(reply));
    return false;
  }
  MarkUsersModified(false);
  Commit();
  Modified = false;
  return true;
}

bool CQX_SetupObjectManager::EditAsRegistry() {
  if (Setup == nullptr) return false;
  std::unique_ptr<TQsmRegistry> tree;
  {
    THourglass hourglass;
    try {
      tree = TreeFromSetup(*Setup);
    } catch (...) {
      return false;
    }
  }
  const TRegistryEditorFactory& factory = RegistryEditorFactory();
  if (!factory) return false;
  int result = ModalResult::None;
  try {
    std::unique_ptr<TFormPresenter> editor = factory(TaviSetFormat, tree);
    if (editor) result = DialogServices().ShowModal(*editor);
  } catch (...) {
    result = ModalResult::None;
  }
  if (result != ModalResult::Ok || !tree) return false;
  bool failed = false;
  std::string failure;
  {
    THourglass hourglass;
    try {
      std::unique_ptr<CServerSetupObject> setup = SetupFromTree(*tree);
      delete Setup;
      Setup = setup.release();
      Modified = true;
      MarkUsersModified(true);
    } catch (const std::exception& error) {
      failed = true;
      failure = error.what();
    } catch (...) {
      failed = true;
    }
  }
  if (failed) {
    ShowMessageDialog(TMessageType::Error, TaviSetString(ShellText::Caption), TaviSetString(ShellText::Error),
                      failure, ButtonsOK, 0);
    return false;
  }
  Commit();
  return true;
}

void CQX_SetupObjectManager::SetLoginUser(const std::string& userName) {
  LoginUserID = 0;
  LoginMayAdminister = false;
  if (Setup == nullptr) return;
  if (CGeneralUser* user = Setup->Users().FindByName(userName)) {
    LoginUserID = user->GetUserID();
    LoginMayAdminister = LoginUserID == kSysAdminID || (user->GetAccessProfile() & kUserManagerRight) != 0;
  }
}

bool CQX_SetupObjectManager::LoginMayAdministerUsers() const {
  if (LoginUserID == 0) return false;
  if (LoginUserID == kSysAdminID) return true;
  return LoginMayAdminister;
}
