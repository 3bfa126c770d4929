#include "setup/toolkit/current_setup.h"

#include "messages/foreign_action_library.h"
#include "server/match/setup_action_lists.h"

namespace {

class TTaviSetSetupFactory : public CMatchServerSetupFactory {
 public:
  const TForeignActionCatalogue* MrvCatalogue() const override { return TaviAPI_Namespace::MrvActionCatalogue(); }
  const TForeignActionCatalogue* PlxCatalogue() const override { return TaviAPI_Namespace::PlxActionCatalogue(); }
};

}  // namespace

CServerSetupObject*& CurrentSetupReference() {
  static CServerSetupObject* setup = nullptr;
  return setup;
}

CKC0_SO_Client*& CurrentIOClient() {
  static CKC0_SO_Client* client = nullptr;
  return client;
}

const TServerSetupFactory& TaviSetSetupFactory() {
  static const TTaviSetSetupFactory factory;
  return factory;
}
