/*
 * Implements multi-dimensional arrays as two heap blocks: a header with the descriptor, and the
 * element data. Allocate builds both; the stored element type then steers copying, while the
 * feature flags steer clean-up. Indices pass through Element, which checks them and finds the
 * address, and CopyElement gives the destination its own string, variant or reference. An array
 * owns its elements, and SafeArrayDestroy releases them before the memory.
 */
#include <cstdlib>
#include <cstring>

#include "compat/com/com.h"

// Safe arrays: the descriptor with its bounds (last dimension first, as
// published), the element type kept in the 4 bytes before it.

namespace {

// The array pointer handed out lies this far into its block, so freeing it means stepping back by
// the same amount.
constexpr size_t kHeader = 16;  // the element type sits at offset 12

// A size of 0 marks an unsupported type, which Allocate turns into a null result.
uint32_t ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_R4: case VT_ERROR: return 4;
    case VT_R8: case VT_DATE: return 8;
    case VT_BSTR: case VT_UNKNOWN: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    case 16: case 17: return 1;  // VT_I1, VT_UI1
    case 20: case 21: return 8;  // VT_I8, VT_UI8
    default: return 0;
  }
}

// ClearElements goes by these flags and CopyElement by the stored type, so a new owning type needs
// support in both.
uint16_t Features(VARTYPE vt) {
  uint16_t features = FADF_HAVEVARTYPE;
  if (vt == VT_BSTR) features |= FADF_BSTR;
  if (vt == VT_UNKNOWN) features |= FADF_UNKNOWN;
  if (vt == VT_VARIANT) features |= FADF_VARIANT;
  return features;
}

VARTYPE StoredType(const SAFEARRAY* array) {
  uint32_t vt;
  std::memcpy(&vt, reinterpret_cast<const uint8_t*>(array) - 4, 4);
  return static_cast<VARTYPE>(vt);
}

size_t ElementCount(const SAFEARRAY* array) {
  size_t count = 1;
  for (uint16_t i = 0; i < array->cDims; ++i) count *= array->rgsabound[i].cElements;
  return count;
}

SAFEARRAY* Allocate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds_in_order) {
  const uint32_t size = ElementSize(vt);
  if (size == 0 || dims == 0 || dims > 64) return nullptr;
  // SAFEARRAY already holds one bound, hence dims - 1 more.
  const size_t descriptor = sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
  auto* block = static_cast<uint8_t*>(std::calloc(1, kHeader + descriptor));
  if (block == nullptr) return nullptr;
  const uint32_t stored = vt;
  std::memcpy(block + kHeader - 4, &stored, 4);
  auto* array = reinterpret_cast<SAFEARRAY*>(block + kHeader);
  array->cDims = static_cast<uint16_t>(dims);
  array->fFeatures = Features(vt);
  array->cbElements = size;
  size_t count = 1;
  for (uint32_t i = 0; i < dims; ++i) {
    array->rgsabound[i] = bounds_in_order[i];
    count *= bounds_in_order[i].cElements;
    // Tested after each factor: count is at most 2^32 before it is multiplied by a 32-bit number,
    // so the product cannot wrap a 64-bit size_t.
    if (count > (size_t(1) << 32)) {
      std::free(block);
      return nullptr;
    }
  }
  // The zero fill matters: null pointers and VT_EMPTY variants are valid old values for
  // CopyElement to release, and a partly filled array can be destroyed. An array without elements
  // still gets a small block, so a null pvData means failure.
  array->pvData = std::calloc(count == 0 ? 1 : count, size);
  if (array->pvData == nullptr) {
    std::free(block);
    return nullptr;
  }
  return array;
}

void ClearElements(SAFEARRAY* array) {
  const size_t count = ElementCount(array);
  if ((array->fFeatures & FADF_BSTR) != 0) {
    auto* items = static_cast<BSTR*>(array->pvData);
    for (size_t i = 0; i < count; ++i) SysFreeString(items[i]);
  } else if ((array->fFeatures & FADF_VARIANT) != 0) {
    auto* items = static_cast<VARIANT*>(array->pvData);
    for (size_t i = 0; i < count; ++i) VariantClear(&items[i]);
  } else if ((array->fFeatures & FADF_UNKNOWN) != 0) {
    auto* items = static_cast<IUnknown**>(array->pvData);
    for (size_t i = 0; i < count; ++i) {
      if (items[i] != nullptr) items[i]->Release();
    }
  }
}

// The element's address for indices given leftmost dimension first.
void* Element(SAFEARRAY* array, const int32_t* indices) {
  size_t offset = 0, stride = 1;
  for (uint16_t i = 0; i < array->cDims; ++i) {
    // Bounds are stored last dimension first, so they are walked backwards, and the leftmost index
    // gets stride 1. In a 2 by 3 array with lower bounds 0, indices (1, 2) give offset 1 * 1 + 2 *
    // 2 = 5.
    const SAFEARRAYBOUND& bound = array->rgsabound[array->cDims - 1 - i];
    // Widened to 64 bits, since an index and a lower bound of opposite sign could overflow 32.
    const int64_t at = int64_t(indices[i]) - bound.lLbound;
    if (at < 0 || at >= int64_t(bound.cElements)) return nullptr;
    offset += size_t(at) * stride;
    stride *= bound.cElements;
  }
  return static_cast<uint8_t*>(array->pvData) + offset * array->cbElements;
}

// dest must hold a valid value or null, because its old content is released. The new copy is made
// first, so when that fails dest is unchanged.
HRESULT CopyElement(VARTYPE vt, void* dest, const void* source, size_t size) {
  if (vt == VT_BSTR) {
    BSTR text = *static_cast<const BSTR*>(source);
    BSTR copy = nullptr;
    if (text != nullptr) {
      copy = SysAllocStringLen(text, SysStringLen(text));
      if (copy == nullptr) return E_OUTOFMEMORY;
    }
    SysFreeString(*static_cast<BSTR*>(dest));
    *static_cast<BSTR*>(dest) = copy;
  } else if (vt == VT_VARIANT) {
    return VariantCopy(static_cast<VARIANT*>(dest), static_cast<const VARIANT*>(source));
  } else if (vt == VT_UNKNOWN) {
    IUnknown* object = *static_cast<IUnknown* const*>(source);
    // AddRef comes before Release, so storing the object that is already there cannot destroy it
    // in between.
    if (object != nullptr) object->AddRef();
    IUnknown* old = *static_cast<IUnknown**>(dest);
    if (old != nullptr) old->Release();
    *static_cast<IUnknown**>(dest) = object;
  } else {
    std::memcpy(dest, source, size);
  }
  return S_OK;
}

}  // namespace

HALCYRA_COM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, SAFEARRAYBOUND* bounds) {
  if (bounds == nullptr || dims == 0 || dims > 64) return nullptr;
  SAFEARRAYBOUND reversed[64];
  // Callers list the leftmost dimension first and the descriptor keeps it last: lengths {2, 3} are
  // stored as {3, 2}. The check above keeps dims within the 64 slots.
  for (uint32_t i = 0; i < dims; ++i) reversed[i] = bounds[dims - 1 - i];
  return Allocate(vt, dims, reversed);
}

HALCYRA_COM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lower_bound, uint32_t count) {
  SAFEARRAYBOUND bound{count, lower_bound};
  return Allocate(vt, 1, &bound);
}

HALCYRA_COM_API HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (array == nullptr) return S_OK;
  if (array->cLocks != 0) return DISP_E_ARRAYISLOCKED;
  ClearElements(array);
  std::free(array->pvData);
  std::free(reinterpret_cast<uint8_t*>(array) - kHeader);
  return S_OK;
}

HALCYRA_COM_API HRESULT SafeArrayPutElement(SAFEARRAY* array, int32_t* indices, void* value) {
  if (array == nullptr || indices == nullptr) return E_INVALIDARG;
  void* element = Element(array, indices);
  if (element == nullptr) return DISP_E_BADINDEX;
  const VARTYPE vt = StoredType(array);
  // A string element is given as the text itself, other elements by address.
  if (vt == VT_BSTR) return CopyElement(vt, element, &value, array->cbElements);
  // Tested after the string case, because a null string is a valid element.
  if (value == nullptr) return E_INVALIDARG;
  return CopyElement(vt, element, value, array->cbElements);
}

HALCYRA_COM_API HRESULT SafeArrayGetElement(SAFEARRAY* array, int32_t* indices, void* value) {
  if (array == nullptr || indices == nullptr || value == nullptr) return E_INVALIDARG;
  void* element = Element(array, indices);
  if (element == nullptr) return DISP_E_BADINDEX;
  const VARTYPE vt = StoredType(array);
  // The caller's storage may be uninitialised, and CopyElement releases what it finds there, so it
  // is emptied first.
  if (vt == VT_BSTR) *static_cast<BSTR*>(value) = nullptr;
  if (vt == VT_UNKNOWN) *static_cast<IUnknown**>(value) = nullptr;
  if (vt == VT_VARIANT) VariantInit(static_cast<VARIANT*>(value));
  return CopyElement(vt, value, element, array->cbElements);
}

HALCYRA_COM_API HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
  if (copy == nullptr) return E_INVALIDARG;
  *copy = nullptr;
  if (array == nullptr) return S_OK;
  const VARTYPE vt = StoredType(array);
  // The bounds are already in stored order, so they go to Allocate without the reversal
  // SafeArrayCreate does.
  SAFEARRAY* result = Allocate(vt, array->cDims, array->rgsabound);
  if (result == nullptr) return E_OUTOFMEMORY;
  const size_t count = ElementCount(array);
  for (size_t i = 0; i < count; ++i) {
    const HRESULT hr = CopyElement(vt, static_cast<uint8_t*>(result->pvData) + i * array->cbElements,
                                   static_cast<uint8_t*>(array->pvData) + i * array->cbElements, array->cbElements);
    if (Failed(hr)) {
      SafeArrayDestroy(result);
      return hr;
    }
  }
  *copy = result;
  return S_OK;
}

HALCYRA_COM_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, uint32_t dim, int32_t* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  // Dimensions count from 1, leftmost first, so dim 1 reads the last stored bound.
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  *bound = array->rgsabound[array->cDims - dim].lLbound;
  return S_OK;
}

HALCYRA_COM_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, uint32_t dim, int32_t* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  // The upper bound is inclusive: lower bound 1 with 3 elements gives 3, and lower bound 0 with no
  // elements gives -1.
  const SAFEARRAYBOUND& b = array->rgsabound[array->cDims - dim];
  *bound = static_cast<int32_t>(int64_t(b.lLbound) + int64_t(b.cElements) - 1);
  return S_OK;
}

HALCYRA_COM_API uint32_t SafeArrayGetDim(SAFEARRAY* array) { return array == nullptr ? 0 : array->cDims; }

HALCYRA_COM_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (array == nullptr || vt == nullptr) return E_INVALIDARG;
  *vt = StoredType(array);
  return S_OK;
}
