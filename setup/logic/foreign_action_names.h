// The names and classes that the two foreign products' action libraries give
// for their action numbers: the recording product's MrvActions (linked) and
// the platform's PlxActions (loaded from the program's folder when present).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TForeignClassName {
  int32_t Code = 0;
  std::string DisplayName;  // UTF-8
};

struct TForeignActionName {
  int32_t ClassCode = 0;
  std::string Name;  // UTF-8
};

class IForeignActionNames {
 public:
  virtual ~IForeignActionNames() = default;
  // The library's action classes, in its order.
  virtual std::vector<TForeignClassName> Classes() const = 0;
  // The action of the number; none when the library does not know it.
  virtual std::optional<TForeignActionName> Action(int32_t code) const = 0;
};

// MrvActions, always there.
const IForeignActionNames& MrvActionNames();
// PlxActions bound once; null when the library is absent or lacks a call.
const IForeignActionNames* PlxActionNames();
// Binds PlxActions from the library folder now; none as above.
std::unique_ptr<IForeignActionNames> LoadPlxActionNames();
