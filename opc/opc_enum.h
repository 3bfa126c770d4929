/*
 * Declares the enumerators and the helpers they share. The string and unknown bases hold the count
 * and position, while derived classes supply the entries and Clone; the item attribute enumerator
 * carries its own count and position because its interface differs. Objects start with a count of
 * 0 and are deleted when Release brings it back there. The position counts the entries already
 * delivered or skipped.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "compat/com/com.h"
#include "opc/opc_driver.h"
#include "opc/opc_group_interfaces.h"

// Enumerators handed to clients: the shared IEnumString and IEnumUnknown
// contracts over a position, browsed item ids, a server's groups and a
// group's item attributes. Each holds a reference to the object it walks.

namespace opc {

class TTaviOPCServer;
class TTaviOPCGroup;

// A trace line on the enumerators' source.
void TraceEnum(const std::string& text);
// The enumerators' QueryInterface: IUnknown and `own` answer with `self`
// (the caller adds the reference).
HRESULT EnumQueryInterface(const IID& riid, const IID& own, const char* own_name, void* self, void** ppv);
// Traced count changes of the enumerators; the caller deletes at 0.
uint32_t EnumAddRef(std::atomic<int32_t>& count);
// Returns the count after the decrement, which is the value the caller tests for 0.
uint32_t EnumRelease(std::atomic<int32_t>& count);

// Next lives here and works on whatever FetchStrings delivers, so a new string source needs only
// that method and Clone.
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
  // Starts at 0, so whoever creates an enumerator must call AddRef before passing it on. A Release
  // without it would take the count to -1 and skip the delete.
  std::atomic<int32_t> ref_count_{0};
};

class TTaviOPCEnumBrowseOPCItemIDs final : public ITaviOPCIEnumString {
 public:
  // A null filter becomes an empty one. Only the low two bits of access_filter are kept: 7 becomes
  // 3 and 4 becomes 0.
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
  // Own copies of the browse settings, so Clone can rebuild the same enumeration from this object
  // alone.
  TTaviOPCBrowsePosition browse_position_;
  uint32_t browse_type_;
  std::u16string filter_;
  VARTYPE type_filter_;
  uint32_t access_filter_;
};

// Next is left to the derived class here, since it fills interface pointers from its own source.
class ITaviOPCIEnumUnknown : public IEnumUnknown {
 public:
  HRESULT QueryInterface(const IID& riid, void** ppv) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  HRESULT Skip(uint32_t celt) override;
  HRESULT Reset() override;

 protected:
  explicit ITaviOPCIEnumUnknown(uint32_t position) : position_(position) {}
  virtual ~ITaviOPCIEnumUnknown() = default;

  uint32_t position_;

 private:
  std::atomic<int32_t> ref_count_{0};
};

class TTaviOPCEnumGroupString final : public ITaviOPCIEnumString {
 public:
  TTaviOPCEnumGroupString(TTaviOPCServer* server, uint32_t position);
  HRESULT Clone(IEnumString** ppenum) override;

 protected:
  void FetchStrings(std::vector<std::u16string>& out, uint32_t count) override;

 private:
  // Private, so the object ends through Release, which deletes it by way of the base's virtual
  // destructor.
  ~TTaviOPCEnumGroupString() override;
  // Counted reference, taken in the constructor and given back in the destructor.
  TTaviOPCServer* server_;
};

class TTaviOPCEnumGroupUnknown final : public ITaviOPCIEnumUnknown {
 public:
  TTaviOPCEnumGroupUnknown(TTaviOPCServer* server, uint32_t position);
  HRESULT Next(uint32_t celt, IUnknown** rgelt, uint32_t* pceltFetched) override;
  HRESULT Clone(IEnumUnknown** ppenum) override;

 private:
  ~TTaviOPCEnumGroupUnknown() override;
  TTaviOPCServer* server_;
};

class TTaviOPCEnumItemAttributes final : public IEnumOPCItemAttributes {
 public:
  TTaviOPCEnumItemAttributes(TTaviOPCGroup* group, uint32_t position);

  HRESULT QueryInterface(const IID& riid, void** ppv) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  HRESULT Next(uint32_t celt, OPCITEMATTRIBUTES** ppItemArray, uint32_t* pceltFetched) override;
  HRESULT Skip(uint32_t celt) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumOPCItemAttributes** ppEnumItemAttributes) override;

 private:
  // Not virtual, which is enough as the class is final and its own Release does the delete.
  ~TTaviOPCEnumItemAttributes();

  TTaviOPCGroup* group_;
  // Index into the item table, which Next copies afresh.
  uint32_t position_;
  std::atomic<int32_t> ref_count_{0};
};

}  // namespace opc
