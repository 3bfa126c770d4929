/*
 * Holds interface and class identifiers as compile-time constants for comparing against requested
 * ids. Being inline, they keep one definition each even when several sources include the header.
 */
#pragma once

#include "compat/com/com.h"

// Interface and class identifiers: the published values, in a table of our own.

namespace com_ids {

// Fills in the tail that these identifiers share, so that just the first field varies:
// kStd(0x00000001) is {00000001-0000-0000-C000-000000000046}.
inline constexpr GUID kStd(uint32_t data1) { return GUID{data1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}; }

inline constexpr IID IID_IUnknown = kStd(0x00000000);
inline constexpr IID IID_IClassFactory = kStd(0x00000001);
inline constexpr IID IID_IMarshal = kStd(0x00000003);
inline constexpr IID IID_IStdMarshalInfo = kStd(0x00000018);
inline constexpr IID IID_IExternalConnection = kStd(0x00000019);
inline constexpr IID IID_IEnumUnknown = kStd(0x00000100);
inline constexpr IID IID_IEnumString = kStd(0x00000101);
inline constexpr IID IID_IDataObject = kStd(0x0000010E);
inline constexpr IID IID_ICallFactory = {0x1C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
inline constexpr IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
// Has the same tail spelled out, so it equals kStd(0x0002E012).
inline constexpr IID IID_ICatRegister = {0x0002E012, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr CLSID CLSID_StdComponentCategoriesMgr = {0x0002E005, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

}  // namespace com_ids
