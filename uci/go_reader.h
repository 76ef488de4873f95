#pragma once
// The reader of the "go" command's parameters.
#include "search/search_settings.h"

#include <istream>

// The reader is declared in the namespace of the type it fills, so that a stream extraction of
// search_settings finds it wherever it is written (argument-dependent lookup), as it does for the
// protocol's other records.
namespace varnel {

// Reads the parameters of "go" in any order: "wtime", "btime", "winc", "binc", "movestogo",
// "depth", "nodes", "mate", "movetime" and "perft" followed by a number, the flags "infinite" and
// "ponder", and "searchmoves" followed by move words up to the next keyword. Other words are
// skipped. A number that cannot be read (or a negative count) leaves its field as it was, is noted
// in `unreadable`, and the reading goes on; a negative time counts as 0, a time beyond
// longest_time as longest_time. "depth 0" searches depth 1; "movestogo 0" and "mate 0" say
// nothing.
std::istream& operator>>(std::istream& in, search_settings& settings);

} // namespace varnel
