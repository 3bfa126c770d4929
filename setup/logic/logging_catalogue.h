// What the logging dialogs show of a log setting entry: the action name and
// the category number of its type id, and the categories to choose from.
// Type ids below 4096 are this system's types, 4096 to 8191 the recording
// product's action numbers + 4096, from 8192 the platform's + 8192.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/common/basic_controls.h"

class IForeignActionNames;

inline constexpr char kUnknownForeignAction[] = "* unknown action *";
// The category of every system type under "All Halcyra actions".
inline constexpr int32_t kAllSystemActions = 0;

class TLoggingCatalogue {
 public:
  // mrv, plx: the foreign products' libraries; none: the product's actions are unknown.
  TLoggingCatalogue(const IForeignActionNames* mrv, const IForeignActionNames* plx) : m_mrv(mrv), m_plx(plx) {}

  std::string ActionName(int32_t typeId) const;
  // The editor's category of a system type; base + class of a foreign action
  // (the bare base when its library does not know it).
  int32_t Category(int32_t typeId) const;
  // Whether an entry of the type is listed under the category.
  bool Shows(int32_t category, int32_t typeId) const;
  // The rows of the category box: the fixed ones, then "MRV: " and "Plavik: "
  // plus each class's name; each row's object is its category number.
  std::vector<TComboItem> CategoryRows() const;

 private:
  const IForeignActionNames* Library(int32_t typeId, int32_t& base) const;

  const IForeignActionNames* m_mrv;
  const IForeignActionNames* m_plx;
};

// The program's: MrvActions and PlxActions when it is there.
const TLoggingCatalogue& ProgramLoggingCatalogue();
