// Category and plain name of an action type id, from the message model's action table.
#pragma once

#include <cstdint>

// The category of the own types; 4096 (+ class) for the recording product's
// range 4096..8191 and 8192 (+ class) from 8192 on. The foreign libraries
// report no class for a bare type id here, so the class counts as 0.
int32_t ActionCategoryOfType(int16_t type_id);
// "CrossSwitch"; "MrvAction" and "PlavikAction" for the foreign ranges;
// "-UnknownAction-" for ids without a name.
const char* ActionNameOfType(int16_t type_id);
