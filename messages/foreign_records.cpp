// The numbers in the two foreign libraries' resource records (apart from the
// libraries' bindings, which builds without the libraries replace).
#include <cstring>

#include "messages/foreign_action_library.h"
#include "platform/actions/include/plx_actions.h"

namespace TaviAPI_Namespace {

namespace {

constexpr size_t kMrvRecordNumberOffset = 12;

}  // namespace

int32_t MrvRecordNumber(const void* record) {
    int32_t number = 0;
    std::memcpy(&number, static_cast<const char*>(record) + kMrvRecordNumberOffset, sizeof number);
    return number;
}

void SetMrvRecordNumber(void* record, int32_t number) {
    std::memcpy(static_cast<char*>(record) + kMrvRecordNumberOffset, &number, sizeof number);
}

int32_t PlxRecordNumber(const void* record) { return static_cast<const TMediaChannelID*>(record)->number; }

}  // namespace TaviAPI_Namespace
