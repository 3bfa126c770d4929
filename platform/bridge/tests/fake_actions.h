#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/bridge/platform_calls.h"

namespace bridge_test {

// An in-process action library whose actions are a name and a map of
// properties. Their binary form is text: "act:" and the name, then
// ";<property>=<value>" per property, in the order written (UTF-8). The
// library keeps properties under their lower-case names and stores them in
// that order; a buffer that does not begin with "act:" cannot be decoded.
// One at a time; the call table reaches the latest made.
class FakeActions {
 public:
  // How PlxAct_GetProperty answers for a property the action lacks.
  enum class Missing {
    kFalse,     // false, the pointer left as it was
    kNullText,  // true with a null pointer
  };

  FakeActions();
  ~FakeActions();
  FakeActions(const FakeActions&) = delete;
  FakeActions& operator=(const FakeActions&) = delete;

  // Adds the library's calls to a table.
  void AddCalls(Plx::PlatformCalls& calls) const;

  void SetMissing(Missing missing);
  // Every later call of that export fails.
  void Fail(const std::string& call);

  // "<export>" per call, in order.
  std::vector<std::string> CallLog();
  int Count(const std::string& call);
  // Handles made and not closed.
  size_t OpenHandles();

  // The binary form of an action with these properties, in this order.
  static std::string Form(const std::string& name, const std::vector<std::pair<std::string, std::string>>& properties);
  // The value of a property in a binary form, or "-" when it has none; "?" when the form cannot be read.
  static std::string PropertyOf(const std::string& form, const std::string& property);

  struct Access;

 private:
  struct Action {
    std::string name;
    std::map<std::string, std::u16string> properties;
  };

  std::mutex lock_;
  Missing missing_ = Missing::kFalse;
  std::set<std::string> failing_;
  std::vector<std::string> log_;
  std::map<PlxAction*, std::unique_ptr<Action>> actions_;
};

}  // namespace bridge_test
