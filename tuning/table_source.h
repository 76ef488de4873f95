#pragma once
// Writing fitted values back into the engine's sources, in the form they are kept there: one
// board diagram per piece and phase (eval/piece_square_tables.cpp) and one grid per
// material-keyed table (eval/material_tables.cpp). Only the numbers change, so a fit is a
// reviewable diff.
#include "tuning/evaluation_parameters.h"

#include <optional>
#include <string>

namespace varnel::tuning {

// The piece-square source with its twelve diagrams holding `values`; nothing when a diagram is
// missing or does not hold 64 numbers.
std::optional<std::string> with_piece_square_values(std::string const& source,
                                                    parameter_vector const& values);

// The material-table source with the five fitted grids holding `values` (the phase grid stays);
// nothing when a grid is missing or malformed.
std::optional<std::string> with_keyed_values(std::string const& source,
                                             parameter_vector const& values);

} // namespace varnel::tuning
