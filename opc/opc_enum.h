#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "compat/com/com.h"
#include "opc/opc_driver.h"

// String enumerators handed to clients: the shared IEnumString contract over
// a position, and the enumerator of browsed item ids.

namespace opc {

class ITaviOPCIEnumString : public IEnumString {
 public:
  HRESULT QueryInterface(const IID& riid, void** ppv) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  HRESULT Next(uint32_t celt, OLECHAR** rgelt, uint32_t* pceltFetched) override;
  HRESULT Skip(uint32_t celt) override;
  HRESULT Reset() override;

  uint32_t Position() const { return position_; }

 protected:
  explicit ITaviOPCIEnumString(uint32_t position) : position_(position) {}
  virtual ~ITaviOPCIEnumString() = default;
  // At most `count` strings, after the first Position() ones.
  virtual void FetchStrings(std::vector<std::u16string>& out, uint32_t count) = 0;

  uint32_t position_;

 private:
  std::atomic<int32_t> ref_count_{0};
};

class TTaviOPCEnumBrowseOPCItemIDs final : public ITaviOPCIEnumString {
 public:
  TTaviOPCEnumBrowseOPCItemIDs(const TTaviOPCBrowsePosition& browse_position, uint32_t browse_type,
                               const char16_t* filter, VARTYPE type_filter, uint32_t access_filter,
                               uint32_t position = 0)
      : ITaviOPCIEnumString(position),
        browse_position_(browse_position),
        browse_type_(browse_type),
        filter_(filter != nullptr ? filter : u""),
        type_filter_(type_filter),
        access_filter_(access_filter & 3) {}

  HRESULT Clone(IEnumString** ppenum) override;

  const TTaviOPCBrowsePosition& BrowsePosition() const { return browse_position_; }
  uint32_t BrowseType() const { return browse_type_; }
  const std::u16string& Filter() const { return filter_; }
  VARTYPE TypeFilter() const { return type_filter_; }
  uint32_t AccessFilter() const { return access_filter_; }

 protected:
  void FetchStrings(std::vector<std::u16string>& out, uint32_t count) override;

 private:
  TTaviOPCBrowsePosition browse_position_;
  uint32_t browse_type_;
  std::u16string filter_;
  VARTYPE type_filter_;
  uint32_t access_filter_;
};

}  // namespace opc
