#pragma once
// Whether two squares share a line. Diagonals have constant file + rank (the a8-h1 direction),
// antidiagonals constant rank - file (the a1-h8 direction).
#include "board/types.h"

namespace varnel {

constexpr bool same_rank(square a, square b) { return rank_of(a) == rank_of(b); }
constexpr bool same_file(square a, square b) { return file_of(a) == file_of(b); }
constexpr bool same_diagonal(square a, square b) {
    return file_of(a) + rank_of(a) == file_of(b) + rank_of(b);
}
constexpr bool same_antidiagonal(square a, square b) {
    return rank_of(a) - file_of(a) == rank_of(b) - file_of(b);
}

} // namespace varnel
