/*
 * Converts between packed 16-bit moves and long algebraic text. read_move packs the promotion
 * piece in the same bits and order that print_move unpacks, so the two must change together.
 */
#include "uci/move_text.h"

#include <sstream>

namespace varnel::uci {

void print_move(std::ostream& out, move m) {
    out << "abcdefgh"[(m >> 10) & 7] << ((m >> 13) & 7) + 1 << "abcdefgh"[(m >> 4) & 7]
        << ((m >> 7) & 7) + 1;
    // The low two bits count from the knight: 3 picks index 4, 'q'.
    if (((m >> 2) & 3) == promotion) out << "pnbrqkx"[(m & 3) + 1];
}

std::string move_text(move m) {
    std::ostringstream out;
    print_move(out, m);
    return out.str();
}

std::optional<move> read_move(std::string_view word) {
    if (word.size() != 4 && word.size() != 5) return std::nullopt;
    auto square_at = [&word](std::size_t i) {
        // "e2" gives 4 + 8 * 1 = 12.
        return square(((word[i] - 'a') + 8 * (word[i + 1] - '1')) & 63);
    };
    move m = make_move(square_at(0), square_at(2));
    if (word.size() == 5) {
        auto const code = std::string_view("nbrq").find(word[4]);
        if (code == std::string_view::npos) return std::nullopt;
        m |= move(promotion << 2 | code);
    }
    return m;
}

} // namespace varnel::uci
