#include "setupmodel/setup_handler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/debug_out.h"
#include "setupmodel/users.h"

CServerSetupHandler::CServerSetupHandler(const TServerSetupFactory* factory, PostNewSetup post)
    : m_factory(factory),
      m_post(std::move(post)),
      m_setup(std::make_unique<CServerServerSetup>(factory)),
      m_tree(std::make_unique<TQsmRegistry>(CServerSetupObject::kRootName)) {
  m_setup->SaveToTree(*m_tree);
  if (CSysAdmin* admin = m_setup->Users().GetSysAdmin()) admin->SetAccessProfile(-1);
}

CServerSetupHandler::~CServerSetupHandler() = default;

CGeneralUser* CServerSetupHandler::FindUser(std::string_view name) const {
  if (m_setup == nullptr) return nullptr;
  CUserList& users = m_setup->Users();
  CAutoLock<CUserList> lock(users);
  CGeneralUser* user = users.FindByName(name);
  if (user != nullptr) user->AddRef();
  return user;
}

bool CServerSetupHandler::FindUserAddress(std::string_view name, int64_t& userId) const {
  CGeneralUser* user = FindUser(name);
  if (user == nullptr) return false;
  userId = user->GetUserID();
  user->Release();
  return true;
}

bool CServerSetupHandler::SetNewSetup(TQsmRegistry* tree) {
  std::unique_ptr<NewSetupInfo> info = BuildNewSetup(tree);
  return info != nullptr && HandOver(std::move(info));
}

std::unique_ptr<NewSetupInfo> CServerSetupHandler::BuildNewSetup(TQsmRegistry* tree) const {
  auto info = std::make_unique<NewSetupInfo>();
  info->Tree.reset(tree);
  if (tree == nullptr) return nullptr;
  try {
    info->Setup = std::make_unique<CServerServerSetup>(m_factory);
    info->Setup->LoadFromTree(*info->Tree);
  } catch (const std::exception& e) {
    DebugOutError("Cannot build the new setup: %s\n", e.what());
    return nullptr;
  } catch (...) {
    DebugOutError("Cannot build the new setup\n");
    return nullptr;
  }
  return info;
}

bool CServerSetupHandler::HandOver(std::unique_ptr<NewSetupInfo> info) {
  if (info == nullptr || info->Setup == nullptr || info->Tree == nullptr) return false;
  if (!m_post) {
    std::promise<bool> applied = std::move(info->Applied);
    ReplaceSetup(std::move(info));
    applied.set_value(true);
    return true;
  }
  return m_post(info);
}

std::unique_ptr<NewSetupInfo> CServerSetupHandler::ReplaceSetup(std::unique_ptr<NewSetupInfo> info) {
  if (m_setup != nullptr) info->Setup->TakeOverRuntimeState(*m_setup);
  std::swap(info->Setup, m_setup);
  std::swap(info->Tree, m_tree);
  return info;
}

void RewriteSetupFile(int fd, const std::string& bytes) {
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, S_IRUSR | S_IWUSR);
  if (lseek(fd, 0, SEEK_SET) < 0) throw EQsmRegistry(setfile::kErrorWrite);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EQsmRegistry(setfile::kErrorWrite);
    done += static_cast<size_t>(n);
  }
  if (S_ISREG(st.st_mode) && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
    throw EQsmRegistry(setfile::kErrorWrite);
}

bool CServerSetupHandler::WriteSetupToFile(int fd) const {
  if (m_tree == nullptr) return false;
  TRegMemoryStream stream;
  m_tree->Write(stream);
  RewriteSetupFile(fd, stream.Written());
  return true;
}

bool CServerSetupHandler::WriteClientSetupToFile(int fd, std::string_view clientName) const {
  if (m_tree == nullptr || m_setup == nullptr) return false;
  CUserList& users = m_setup->Users();
  CAutoLock<CUserList> lock(users);
  CGeneralUser* user = users.FindByName(clientName);
  if (user == nullptr || user->GetKind() != USER_KIND_CLIENT) return false;
  auto* client = static_cast<CKC0_SO_Client*>(user);
  const std::string path = std::string("Clients/") + ClientTypeName(client->GetClientType()) + "/" + client->GetName();
  TRegMemoryStream stream;
  if (!m_tree->WritePath(path, true, stream)) return false;
  RewriteSetupFile(fd, stream.Written());
  return true;
}
