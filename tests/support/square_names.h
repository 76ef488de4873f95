#pragma once
// Squares and square sets by their names ("e4"), for writing test fixtures readably.
#include "board/bitboard.h"
#include "board/types.h"

#include <initializer_list>
#include <string_view>

namespace varnel::testing {

inline square sq(std::string_view name) { return make_square(name[0] - 'a', name[1] - '1'); }

inline bitboard::plain squares_of(std::initializer_list<char const*> names) {
    bitboard::plain b{};
    for (auto const* n : names) b.set(sq(n));
    return b;
}

} // namespace varnel::testing
