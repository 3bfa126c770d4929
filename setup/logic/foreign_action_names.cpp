/*
 * Gives the names of action classes and actions from two foreign libraries through one interface.
 * The first library's functions are called directly, while those of the second are looked up at
 * run time, so its names may be unavailable. Both share one way of reading an enumeration and copy
 * the texts into UTF-8 strings. Each accessor creates its object at the first call and returns the
 * same one afterwards.
 */
#include "setup/logic/foreign_action_names.h"

#include <algorithm>
#include "compat/library_loader.h"
#include "dialogs/common/utf_text.h"
#include "messages/foreign_action_library.h"
#include "mrv_actions.h"
#include "platform/actions/include/plx_actions.h"

namespace {

// A count of this or more is taken as none.
constexpr int32_t kClassCountLimit = 10000;

std::string Text(const char16_t* text) { return text != nullptr ? Utf16ToUtf8(text) : std::string(); }

// The records of an enumeration: the count, then one call into a zero-filled array.
template <class Record, class Count, class Enumerate>
std::vector<Record> Enumerated(Count count, Enumerate enumerate) {
  // The count comes from outside and decides an allocation, so it is bounded first: 9999 is
  // accepted, while 10000, zero and negative values give no records.
  const int32_t n = count();
  if (n <= 0 || n >= kClassCountLimit) return {};
  std::vector<Record> records(static_cast<size_t>(n), Record{});
  // The reported number is forced into 0 to n. If room was made for 5, a result of 3 keeps three
  // records, -1 keeps none and 8 keeps five.
  const int32_t written = std::clamp(enumerate(records.data(), n), 0, n);
  records.resize(static_cast<size_t>(written));
  return records;
}

class TMrvActionNames final : public IForeignActionNames {
 public:
  std::vector<TForeignClassName> Classes() const override {
    std::vector<TForeignClassName> classes;
    for (const TMrvActionClassPlainInfo& r : Enumerated<TMrvActionClassPlainInfo>(
             MrvAct_GetNumberOfActionClasses, [](TMrvActionClassPlainInfo* records, int32_t n) {
               return MrvAct_EnumerateActionClasses(records, static_cast<uint32_t>(n));
             }))
      classes.push_back({r.ClassCode, Text(r.DisplayNameW)});
    return classes;
  }
  std::optional<TForeignActionName> Action(int32_t code) const override {
    TMrvActionPlainInfo record{};
    // An unknown code gives no value, which differs from a known action whose name is empty.
    if (!MrvAct_GetActionInfo(&record, code)) return std::nullopt;
    return TForeignActionName{record.ClassCode, Text(record.NameW)};
  }
};

class TPlxActionNames final : public IForeignActionNames {
 public:
  // These pointers are called without a null check, so an object may be handed out only after all
  // three are bound; LoadPlxActionNames sees to that.
  int32_t (*CountClasses)() = nullptr;
  int32_t (*EnumerateClasses)(TPlxActionClassPlainInfo*, int32_t) = nullptr;
  bool (*GetActionInfo)(TPlxActionPlainInfo*, int32_t) = nullptr;

  std::vector<TForeignClassName> Classes() const override {
    std::vector<TForeignClassName> classes;
    for (const TPlxActionClassPlainInfo& r : Enumerated<TPlxActionClassPlainInfo>(CountClasses, EnumerateClasses))
      classes.push_back({r.Code, Text(r.DisplayNameW)});
    return classes;
  }
  std::optional<TForeignActionName> Action(int32_t code) const override {
    TPlxActionPlainInfo record{};
    if (!GetActionInfo(&record, code)) return std::nullopt;
    return TForeignActionName{record.ClassCode, Text(record.NameW)};
  }
};

}  // namespace

const IForeignActionNames& MrvActionNames() {
  static const TMrvActionNames names;
  return names;
}

std::unique_ptr<IForeignActionNames> LoadPlxActionNames() {
  auto names = std::make_unique<TPlxActionNames>();
  const auto bind = [&names](void* module) {
    // The chain stops at the first missing symbol, so a library lacking any of the three is
    // reported as not bound.
    return compat::BindSymbol(module, "PlxAct_GetNumberOfActionClasses", names->CountClasses) &&
           compat::BindSymbol(module, "PlxAct_EnumerateActionClasses", names->EnumerateClasses) &&
           compat::BindSymbol(module, "PlxAct_GetActionInfo", names->GetActionInfo);
  };
  // A bound library stays loaded for the life of the process.
  if (compat::LoadBoundLibrary(TaviAPI_Namespace::kPlxActionsFile, bind) == nullptr) return nullptr;
  return names;
}

const IForeignActionNames* PlxActionNames() {
  // A failed load is remembered too: later calls return null without trying again. Initialisation
  // of a local static also makes simultaneous first calls wait for a single load.
  static const std::unique_ptr<IForeignActionNames> names = LoadPlxActionNames();
  return names.get();
}
