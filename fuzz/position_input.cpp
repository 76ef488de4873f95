// Positions from outside text: the "position" reader, the validating FEN reader and the matching
// of move words, then every legal move of each board obtained made and taken back.
#include "board/consistency.h"
#include "board/fen.h"
#include "fuzz/fuzz_inputs.h"
#include "movegen/attacks.h"
#include "uci/board_position.h"
#include "uci/move_text.h"
#include "uci/position_setup.h"

#include <algorithm>
#include <span>
#include <sstream>

namespace varnel::fuzz {
namespace {

// Everything a move may change. The set of piece type `none` is left out: placing and removing
// pieces writes it without keeping it, and nothing reads it.
bool same_board(chessboard const& a, chessboard const& b) {
    auto const real_pieces = [](chessboard const& c) {
        return std::span(c.piece_bitboards).first<none>();
    };
    return a.mailbox == b.mailbox && a.side_to_move == b.side_to_move &&
           a.castling_rights == b.castling_rights && a.en_passant_file == b.en_passant_file &&
           a.key == b.key && a.occupancy == b.occupancy && a.side_bitboards == b.side_bitboards &&
           std::ranges::equal(real_pieces(a), real_pieces(b)) && a.king_squares == b.king_squares &&
           a.move_history == b.move_history && a.key_history == b.key_history &&
           a.halfmove_clock == b.halfmove_clock && a.reversible_plies == b.reversible_plies &&
           a.checkers == b.checkers &&
           a.chess960 == b.chess960 && a.castling_rooks == b.castling_rooks;
}

// Whether `defender`'s king is attacked, computed from scratch.
bool king_attacked(chessboard const& board, side defender) {
    square const k = board.king_squares[defender];
    side const enemy = opponent(defender);
    auto const& o = board.occupancy;
    auto const attackers =
        (board.pieces(enemy, pawn) & pawn_attacks(k, defender)) |
        (board.pieces(enemy, knight) & attacked_by_knight(k)) |
        (board.pieces(enemy, king) & attacked_by_king(k)) |
        ((board.pieces(enemy, bishop) | board.pieces(enemy, queen)) & attacked_by_bishop(k, o)) |
        ((board.pieces(enemy, rook) | board.pieces(enemy, queen)) & attacked_by_rook(k, o));
    return attackers.any();
}

// A capture, en passant capture or promotion: what the quiescence search looks at.
bool is_noisy(chessboard const& board, move m) {
    return kind_of(m) != normal ||
           board.side_bitboards[opponent(board.side_to_move)].test(move_to(m));
}

std::string in_position(chessboard const& board, std::string const& what, move m) {
    return what + " " + uci::move_text(m) + " (" + std::to_string(board.move_history.size()) +
           " moves into the game)";
}

// The checks every board read from outside must pass. Returns the first that fails.
std::string check_board(chessboard const& board) {
    if (auto problem = check_consistency(board); !problem.empty())
        return "inconsistent board after set-up: " + problem;
    auto const legal = board.list_moves();
    for (auto i = legal.begin(); i != legal.end(); ++i) {
        move const m = *i;
        if (std::find(legal.begin(), i, m) != i) return in_position(board, "twice listed:", m);
        chessboard after = board;
        auto const undo = after.do_move(m);
        if (auto problem = check_consistency(after); !problem.empty())
            return in_position(board, "inconsistent board (" + problem + ") after", m);
        if (king_attacked(after, board.side_to_move))
            return in_position(board, "listed but leaves the king attacked:", m);
        after.undo_move(undo);
        if (!same_board(after, board)) return in_position(board, "not taken back exactly:", m);
        // The text the engine writes for a move must find that move again.
        auto const word = uci::read_move(uci::move_text(m));
        auto const found = word ? uci::find_legal_move(board, *word) : std::nullopt;
        if (found != m) return in_position(board, "its text does not find it:", m);
    }
    // The quiescence search's list: the captures and promotions among the legal moves; in check,
    // only captures, and only some of them (blocks are left out).
    auto const noisy = board.list_noisy_moves();
    for (move const m : noisy) {
        if (std::find(legal.begin(), legal.end(), m) == legal.end())
            return in_position(board, "noisy but not legal:", m);
        if (!is_noisy(board, m)) return in_position(board, "listed as noisy but quiet:", m);
    }
    if (!board.in_check())
        for (move const m : legal)
            if (is_noisy(board, m) && std::find(noisy.begin(), noisy.end(), m) == noisy.end())
                return in_position(board, "noisy but missing from the noisy list:", m);
    return {};
}

} // namespace

position_summary run_position_input(std::string_view input) {
    position_summary summary;
    std::string const text(input);

    uci::board_position argument;
    std::istringstream words(text);
    words >> argument;
    // Under standard rules first (what the summary reports), then under Chess960 rules, where
    // castling rights may name any rook.
    for (bool const chess960 : {false, true}) {
        chessboard board;
        auto const outcome = uci::set_position(board, argument, chess960);
        if (!chess960) summary.accepted = outcome.has_position;
        if (!outcome.has_position) {
            if (!outcome.complaint || outcome.complaint->empty())
                summary.problem = "a FEN was rejected without a reason";
        } else {
            if (!chess960) {
                summary.moves_played = board.move_history.size();
                summary.legal_moves = board.list_moves().size();
            }
            // The list ends early exactly when a move was illegal, and that is always said.
            bool const all_played = board.move_history.size() == argument.moves.size();
            if (all_played == outcome.complaint.has_value())
                summary.problem = all_played ? "a complaint although every move was played"
                                             : "moves left unplayed without a complaint";
            if (summary.problem.empty()) summary.problem = check_board(board);
        }
        if (!summary.problem.empty()) {
            if (chess960) summary.problem += " (Chess960 rules)";
            return summary;
        }

        auto bare = read_fen(text, chess960);
        if (auto const* bare_board = std::get_if<chessboard>(&bare)) {
            if (!chess960) summary.bare_fen_accepted = true;
            summary.problem = check_board(*bare_board);
        } else if (std::get<std::string>(bare).empty()) {
            summary.problem = "a FEN was rejected without a reason";
        }
        if (!summary.problem.empty()) {
            if (chess960) summary.problem += " (Chess960 rules)";
            return summary;
        }
    }
    return summary;
}

} // namespace varnel::fuzz
