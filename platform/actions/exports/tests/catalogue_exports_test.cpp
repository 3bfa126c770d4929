// The older type numbering of the catalogue records.
#include <gtest/gtest.h>

#include <climits>

#include "platform/actions/exports/catalogue_exports.h"
#include "platform/actions/include/plx_actions.h"

using namespace PlxPLC;

namespace {

// Pins the numbering both ways. In these rows the enumeration type counts only for pvtInt32:
// pvtBool with 1 stays 5, and -1 with 0x1008 gives INT32_MAX, the answer for types without a
// number. An enumeration from 0x1000 up becomes 10 plus its offset, so 0x1061 (offset 97) is 107.
TEST(PlxTypeNumbers, OfParametersEnumerationsAndBack) {
  struct Case {
    int32_t value_type, enum_type, number;
  };
  const Case cases[] = {
      {pvtBool, 0, 5},          {pvtBool, 1, 5},           {pvtInt32, 0, 0},         {pvtInt32, 1, 5},
      {pvtInt32, 0x1000, 10},   {pvtInt32, 0x1008, 18},    {pvtInt32, 0x1061, 107},  {pvtInt64, 0, 1},
      {pvtDouble, 0, 100},      {pvtWideString, 0, 4},     {pvtDateTime, 0, 2},      {pvtGuid, 0, 6},
      {pvtEventType, 0, 7},     {pvtMediaChannel, 0, 8},   {pvtResource, 0, 9},      {pvtRect, 0, 101},
      {pvtDataSet, 0, 102},     {pvtNone, 0, INT32_MAX},   {13, 0, INT32_MAX},       {-1, 0x1008, INT32_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlxTypeNumber(c.value_type, c.enum_type), c.number) << c.value_type << " " << c.enum_type;
  }
  EXPECT_EQ(PlxEnumTypeNumber(1), 5);
  EXPECT_EQ(PlxEnumTypeNumber(0x1008), 18);
  EXPECT_EQ(EnumTypeOfPlxTypeNumber(5), 1);
  EXPECT_EQ(EnumTypeOfPlxTypeNumber(18), 0x1008);
  EXPECT_EQ(EnumTypeOfPlxTypeNumber(10), 0x1000);
  // The round trip must lose nothing: by the same rule 0x10c1 becomes 10 + 193 = 203 and comes
  // back.
  for (int32_t code : {1, 0x1000, 0x1005, 0x10c1}) EXPECT_EQ(EnumTypeOfPlxTypeNumber(PlxEnumTypeNumber(code)), code);
}

}  // namespace
