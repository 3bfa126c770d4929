#pragma once

#include <cstdint>
#include <string_view>

// The SQL type names that `value` accepts.

namespace Zantor::Sql {

// The value type of a name such as nvarchar(100), or 0 for an unknown name or
// an invalid size. Names compare without regard to ASCII case; the keyword
// MAX only as written.
int32_t TypeOfSqlTypeName(std::u16string_view text);

}  // namespace Zantor::Sql
