// The filters of the browse forms: a resource filter accepts or refuses a
// resource, a user filter a user. The base filters accept everything.
#pragma once

#include <cstdint>

class CGeneralUser;
class TRessource;

class TResourceFilter0 {
 public:
  virtual ~TResourceFilter0() = default;
  virtual bool Accept(TRessource& /*resource*/) { return true; }
};

// Kind 0 every video input, 1 those with a pan/tilt head, 2 those with a video
// sensor, 4 those with neither a video input link nor a video sensor.
class TResFilter_VideoInputs : public TResourceFilter0 {
 public:
  explicit TResFilter_VideoInputs(int32_t kind) : m_kind(kind) {}
  bool Accept(TRessource& resource) override;

 private:
  int32_t m_kind;
};

// Kind 0 every video output.
class TResFilter_VideoOutputs : public TResourceFilter0 {
 public:
  explicit TResFilter_VideoOutputs(int32_t kind) : m_kind(kind) {}
  bool Accept(TRessource& resource) override;

 private:
  int32_t m_kind;
};

class TBrowseFilter_User0 {
 public:
  virtual ~TBrowseFilter_User0() = default;
  virtual bool Accept(CGeneralUser& /*user*/) { return true; }
};

// With realUsersOnly, users of kind 1 (user) and 4 (system administrator) only.
class TBrowseFilter_User : public TBrowseFilter_User0 {
 public:
  explicit TBrowseFilter_User(bool realUsersOnly) : m_realUsersOnly(realUsersOnly) {}
  bool Accept(CGeneralUser& user) override;

 private:
  bool m_realUsersOnly;
};

// Interfaces (kind 2) of one interface type.
class TBrowseFilter_InterfaceKind : public TBrowseFilter_User0 {
 public:
  explicit TBrowseFilter_InterfaceKind(int32_t type) : m_type(type) {}
  bool Accept(CGeneralUser& user) override;

 private:
  int32_t m_type;
};

// User kinds.
namespace UserKind {
inline constexpr int32_t User = 1;
inline constexpr int32_t Interface = 2;
inline constexpr int32_t Client = 3;
inline constexpr int32_t SysAdmin = 4;
}  // namespace UserKind
