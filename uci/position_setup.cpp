/*
 * Replaces the board with the one a FEN describes, then plays the listed moves, looking each up
 * among the legal moves of the position just reached. The full-move number is read separately from
 * the FEN's text and is not advanced by the moves.
 */
#include "uci/position_setup.h"

#include "board/fen.h"
#include "uci/move_text.h"

#include <charconv>
#include <sstream>

namespace varnel::uci {

std::optional<move> find_legal_move(chessboard const& board, move wanted) {
    bool const wants_promotion = kind_of(wanted) == promotion;
    for (move const m : board.list_moves()) {
        if (move_from(m) != move_from(wanted) || move_to(m) != move_to(wanted)) continue;
        bool const is_promotion = kind_of(m) == promotion;
        // Only promotion is compared, so a plain castling or en passant move still matches; a pawn
        // move to the last rank without its piece matches nothing.
        if (is_promotion != wants_promotion) continue;
        if (is_promotion && promotion_piece(m) != promotion_piece(wanted)) continue;
        return m;
    }
    return std::nullopt;
}

namespace {

// The sixth field of a FEN the reader accepted: 1 when it is missing or 0.
unsigned fullmove_of(std::string const& fen) {
    std::istringstream fields(fen);
    std::string field;
    int count = 0;
    while (count < 6 && fields >> field) ++count;
    if (count < 6) return 1;
    unsigned n = 0;
    auto const [end, error] = std::from_chars(field.data(), field.data() + field.size(), n);
    // The whole field must be a number: "12" gives 12, while "12x", "-3" and a value too large for
    // unsigned give 1.
    return error == std::errc() && end == field.data() + field.size() && n > 0 ? n : 1;
}

} // namespace

position_outcome set_position(chessboard& board, board_position const& position,
                              bool chess960) {
    std::vector<std::string> notes;
    auto read = read_fen(position.fen, chess960, &notes);
    if (auto const* reason = std::get_if<std::string>(&read)) return {false, *reason, notes};
    board = std::move(std::get<chessboard>(read));
    unsigned const fullmove = fullmove_of(position.fen);
    for (move const wanted : position.moves) {
        // The generated move is the one made, since `wanted` may lack its castling or en passant
        // kind.
        auto const legal = find_legal_move(board, wanted);
        if (!legal)
            return {true,
                    "Illegal move '" + move_text(wanted) +
                        "': it and the moves after it are ignored",
                    notes, fullmove};
        // Made one by one so that the game's positions stay in the board's histories, where the
        // search's repetition test finds them.
        board.do_move(*legal);
    }
    return {true, {}, notes, fullmove};
}

} // namespace varnel::uci
