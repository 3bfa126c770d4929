// The answers of the setup commands that carry chains or the user rights.
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/registry/setup/tree_streams.h"

using Zantor::Buffer;

namespace {

constexpr const char* kTextReadCount = "CPlxClientSetup::RGRead: ReadCount not as expected.";

// The hardware information's flag groups, in the order of their chains.
constexpr int32_t kHardwareGroups[] = {0x1, 0x2, 0x4, 0x2F8};

}  // namespace

void LoadChain(const Buffer::PtrType& answer, Zantor::TPlxRegistry& tree) {
  CSetupTCPInStream in(answer);
  tree.LoadFromStream(in, 0);
}

void LoadReadAnswer(const Buffer::PtrType& answer, uint32_t count, Zantor::TPlxRegistry& tree) {
  if (static_cast<uint32_t>(answer->ReadRawInt32()) != count) throw Zantor::EMrvRegistry(kTextReadCount, kSetupTransferError);
  tree.Clear();
  for (uint32_t i = 0; i < count; ++i) LoadChain(answer, tree);
}

void LoadHardwareAnswer(const Buffer::PtrType& answer, int32_t flags, Zantor::TPlxRegistry& tree) {
  tree.Clear();
  for (const int32_t group : kHardwareGroups) {
    if ((flags & group) != 0 && answer->Remaining() > 0) LoadChain(answer, tree);
  }
}

int32_t ReadUserRightsAnswer(Buffer& answer, int32_t* rights) {
  int32_t word = 0;
  int32_t result = 1;
  if (answer.Remaining() == 2 * sizeof(int32_t)) {
    word = answer.ReadRawInt32();
    result = answer.ReadRawInt32();
  }
  if (rights != nullptr) *rights = word;
  return result;
}

