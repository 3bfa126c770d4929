// The HTML page of a grid of the database viewer: a coloured table of the rows
// whose first cell is not empty, header row and key column gray.
#pragma once

#include <string>

struct TStringGridState;

// The whole page, LF line ends; "&", "<" and ">" of the cells escaped.
std::string GridPageText(const TStringGridState& grid, const std::string& title);
