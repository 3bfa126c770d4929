#pragma once

#include <string_view>

#include "platform/actions/include/plx_actions.h"

// BSTR texts of libhalcyra_com.so for the model.

namespace PlxPLC {

// A new BSTR copy of the text; raises std::bad_alloc when none can be had.
BSTR NewBstr(std::u16string_view text);
// The BSTR's text by its stored length; a null BSTR is empty.
std::u16string_view BstrView(BSTR text);

}  // namespace PlxPLC
