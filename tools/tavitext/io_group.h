// The group objects behind the entries of the two group lists: whether a
// video input or output belongs to its second position group.
#pragma once

#include <memory>
#include <string>

namespace tavitext {

class TIOGroup {
 public:
  TIOGroup() = default;
  virtual ~TIOGroup() = default;

  // "First group" or "Second Group"; the subclasses name their own groups.
  virtual std::string GetName() const;

  bool SecondGroup = false;  // false: input group 1, output group A
};

class TInputGroup : public TIOGroup {
 public:
  std::string GetName() const override;  // "Group 1", "Group 2"
  bool GetSecondGroup() const { return SecondGroup; }
  void SetSecondGroup(int value) { SecondGroup = value != 0; }
};

class TOutputGroup : public TIOGroup {
 public:
  std::string GetName() const override;  // "Group A", "Group B"
  bool GetSecondGroup() const { return SecondGroup; }
  void SetSecondGroup(int value) { SecondGroup = value != 0; }
};

// A new group object of the table kind (4 inputs, 5 outputs) in the first
// group; none for another kind.
std::unique_ptr<TIOGroup> CreateGroupObject(int tableKind);

}  // namespace tavitext
