// An XML file of the special conditions, checked as the import checks it:
// within the limit, marked UTF-16 converted, a NUL, an empty text, a document
// the framework's parser refuses or another root refused with a reason. A
// taken text holds no NUL and parses again; the same bytes under a limit one
// byte short are refused unread.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/base/xml_node.h"
#include "setup/logic/condition_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr size_t kLimit = size_t{10} << 20;
  const TConditionFile file = TConditionFile::FromBytes(bytes, kLimit);
  switch (file.Outcome()) {
    case TConditionFile::TOutcome::TooLarge: std::abort();
    case TConditionFile::TOutcome::Refused:
      if (file.RefusalText().empty() || !file.Text().empty()) std::abort();
      break;
    case TConditionFile::TOutcome::Read: {
      if (file.Text().empty() || file.Text().find('\0') != std::string_view::npos) std::abort();
      Zantor::XMLTree tree;
      tree.Parse(file.Text());
      break;
    }
  }
  if (size > 0 && TConditionFile::FromBytes(bytes, size - 1).Outcome() != TConditionFile::TOutcome::TooLarge)
    std::abort();
  return 0;
}
