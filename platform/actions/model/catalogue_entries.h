#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/reference.h"

// Entries of the action catalogue: action classes, actions, parameters and
// enumeration values, each with its name, key and three texts.

namespace PlxPLC {

// On: display names come from the built-in slot; off: from the translated one.
bool NativeTranslation();
void SetNativeTranslation(bool on);

// A counted reference to an entry (of type T).
template <class T>
class TPlxBaseNameInfoRef : public Zantor::ReferencePointer<T> {
 public:
  using Zantor::ReferencePointer<T>::ReferencePointer;
  // Adds a reference to the new entry before it releases the old one.
  void Assign(T* entry) { *this = entry; }
  void Reset() { this->Release(); }
};

class TPlxBaseNameInfo : public Zantor::ReferenceBaseClass<> {
 public:
  explicit TPlxBaseNameInfo(std::u16string_view name);
  // Copies the names and the texts; the copy starts with no reference.
  TPlxBaseNameInfo(const TPlxBaseNameInfo& other);
  ~TPlxBaseNameInfo() override = default;

  const std::string& NameA() const { return name_a_; }
  const std::u16string& NameW() const { return name_w_; }
  // MakeParameterKey of the name.
  const std::u16string& Key() const { return key_; }

  // Every text slot holds the name.
  void ResetTexts();
  // A non-empty display name goes into the slot NativeTranslation selects now,
  // a non-empty description into the description; an empty text leaves its slot.
  void SetTexts(std::u16string_view display_name, std::u16string_view description);
  // As SetTexts, the display name into both the built-in and the translated slot.
  void SetTextsInBothSlots(std::u16string_view display_name, std::u16string_view description);

  // The system code page is UTF-8: one narrow form serves as ANSI and UTF-8.
  const std::string& DisplayNameA() const { return DisplaySlot().narrow; }
  const std::string& DisplayNameUtf8() const { return DisplaySlot().narrow; }
  const std::u16string& DisplayNameW() const { return DisplaySlot().wide; }
  const std::string& DescriptionA() const { return texts_[kDescription].narrow; }
  const std::string& DescriptionUtf8() const { return texts_[kDescription].narrow; }
  const std::u16string& DescriptionW() const { return texts_[kDescription].wide; }

 private:
  struct TText {
    std::string narrow;
    std::u16string wide;
  };
  static constexpr int kNativeName = 0;
  static constexpr int kTranslatedName = 1;
  static constexpr int kDescription = 2;

  void SetSlots(std::u16string_view display_name, std::u16string_view description, bool native, bool translated);
  const TText& DisplaySlot() const { return texts_[NativeTranslation() ? kNativeName : kTranslatedName]; }

  std::string name_a_;
  std::u16string name_w_;
  std::u16string key_;
  TText texts_[3];
};

class TPlxActionClassInternalInfo : public TPlxBaseNameInfo {
 public:
  TPlxActionClassInternalInfo(std::u16string_view name, int32_t code, int32_t priority, int32_t flags)
      : TPlxBaseNameInfo(name), code_(code), priority_(priority), flags_(flags) {}

  int32_t Code() const { return code_; }
  int32_t Priority() const { return priority_; }
  int32_t Flags() const { return flags_; }

 private:
  int32_t code_;
  int32_t priority_;
  int32_t flags_;
};

class TPlxParameterInternalInfo : public TPlxBaseNameInfo {
 public:
  TPlxParameterInternalInfo(std::u16string_view name, int32_t value_type, int32_t domain, int32_t priority_level,
                            int32_t enum_type, int32_t event_fields)
      : TPlxBaseNameInfo(name),
        value_type_(value_type),
        domain_(domain),
        priority_level_(priority_level),
        enum_type_(enum_type),
        event_fields_(event_fields) {}
  TPlxParameterInternalInfo(const TPlxParameterInternalInfo& other) = default;

  int32_t ValueType() const { return value_type_; }
  int32_t Domain() const { return domain_; }
  int32_t PriorityLevel() const { return priority_level_; }
  int32_t EnumType() const { return enum_type_; }
  // TPlxEventFieldMask bits.
  int32_t EventFields() const { return event_fields_; }

 private:
  int32_t value_type_;
  int32_t domain_;
  int32_t priority_level_;
  int32_t enum_type_;
  int32_t event_fields_;
};

class TPlxActionInternalInfo : public TPlxBaseNameInfo {
 public:
  TPlxActionInternalInfo(std::u16string_view name, int32_t code, int32_t priority, int32_t flags)
      : TPlxBaseNameInfo(name), code_(code), priority_(priority), flags_(flags) {}

  int32_t Code() const { return code_; }
  int32_t Priority() const { return priority_; }
  int32_t Flags() const { return flags_; }
  // The order in which the catalogue filed the action.
  int32_t InternalIndex() const { return internal_index_; }
  void SetInternalIndex(int32_t index) { internal_index_ = index; }
  const TPlxBaseNameInfoRef<TPlxActionClassInternalInfo>& ActionClass() const { return action_class_; }
  void SetActionClass(TPlxActionClassInternalInfo* action_class) { action_class_.Assign(action_class); }
  // In catalogue order.
  const std::vector<TPlxParameterInternalInfo>& Parameters() const { return parameters_; }
  std::vector<TPlxParameterInternalInfo>& MutableParameters() { return parameters_; }
  void AddParameter(const TPlxParameterInternalInfo& parameter) { parameters_.push_back(parameter); }

 private:
  int32_t code_;
  int32_t priority_;
  int32_t flags_;
  int32_t internal_index_ = 0;
  TPlxBaseNameInfoRef<TPlxActionClassInternalInfo> action_class_;
  std::vector<TPlxParameterInternalInfo> parameters_;
};

class TPlxEnumInternalInfo : public TPlxBaseNameInfo {
 public:
  TPlxEnumInternalInfo(std::u16string_view name, int32_t enum_type, int32_t value)
      : TPlxBaseNameInfo(name), enum_type_(enum_type), value_(value) {}

  int32_t EnumType() const { return enum_type_; }
  int32_t Value() const { return value_; }

 private:
  int32_t enum_type_;
  int32_t value_;
};

}  // namespace PlxPLC
