#include "board/fen.h"

#include "board/consistency.h"
#include "movegen/attacks.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

namespace varnel {
namespace {

// (piece type, side) of a FEN letter, or piece_type none for anything else.
std::pair<piece_type, side> piece_of_letter(char c) {
    switch (c) {
    case 'P':
        return {pawn, white};
    case 'N':
        return {knight, white};
    case 'B':
        return {bishop, white};
    case 'R':
        return {rook, white};
    case 'Q':
        return {queen, white};
    case 'K':
        return {king, white};
    case 'p':
        return {pawn, black};
    case 'n':
        return {knight, black};
    case 'b':
        return {bishop, black};
    case 'r':
        return {rook, black};
    case 'q':
        return {queen, black};
    case 'k':
        return {king, black};
    default:
        return {none, white};
    }
}

} // namespace

// A single left-to-right scan. It trusts the text's shape, but whatever the text holds it never
// reads past its end nor places a piece off the board: the end of the text reads as spaces.
void chessboard::setup(std::string_view fen) {
    std::size_t p = 0;
    auto at = [&fen](std::size_t i) { return i < fen.size() ? fen[i] : ' '; };

    mailbox.fill(none);
    occupancy = {};
    side_bitboards = {};
    piece_bitboards = {};

    for (int base = 56; base >= 0; base -= 8) {
        if (at(p) == ' ' || at(p) == '/') {
            ++p;
            continue;
        }
        int file = 0;
        for (; at(p) != '/' && at(p) != ' '; ++p) {
            char const c = at(p);
            if (c >= '0' && c <= '9') {
                file += c - '0';
                continue;
            }
            auto const [type, colour] = piece_of_letter(c);
            if (type != none && file < 8) {
                square const s = square(base + file);
                mailbox[s] = type;
                occupancy.set(s);
                side_bitboards[colour].set(s);
                piece_bitboards[type].set(s);
                if (type == king) king_squares[colour] = s;
            }
            ++file;
        }
        ++p;
    }

    side_to_move = at(p) == 'w' ? white : black;
    p += 2;

    castling_rights = {0, 0};
    for (; at(p) != ' '; ++p) {
        switch (at(p)) {
        case 'K':
            castling_rights[white] |= king_side;
            break;
        case 'Q':
            castling_rights[white] |= queen_side;
            break;
        case 'k':
            castling_rights[black] |= king_side;
            break;
        case 'q':
            castling_rights[black] |= queen_side;
            break;
        case '-':
            castling_rights = {0, 0};
            break;
        default:
            break;
        }
    }

    en_passant_file = no_en_passant;
    while (at(p) == ' ' && p < fen.size()) ++p;
    if (at(p) == '-') {
        ++p;
    } else {
        int const file = at(p) - 'a';
        en_passant_file = file >= 0 && file < 8 ? std::uint8_t(file) : no_en_passant;
        p += 2;
    }

    ++p;
    halfmove_clock = 0;
    for (; at(p) != ' '; ++p) halfmove_clock = std::uint8_t(halfmove_clock * 10 + (at(p) - '0'));

    move_history.clear();
    key_history.clear();
    key = compute_key(*this);
    compute_checkers();
}

namespace {

bool is_number(std::string const& word) {
    if (word.empty() || word.size() > 9) return false;
    for (char c : word)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The placement field, checked square by square: eight ranks of eight squares, known letters.
std::string check_placement(std::string const& placement, std::array<piece_type, 64>& board,
                            std::array<side, 64>& colours) {
    board.fill(none);
    int rank = 7;
    int file = 0;
    for (char c : placement) {
        if (c == '/') {
            if (file != 8) return "rank " + std::to_string(rank + 1) + " does not have 8 squares";
            if (--rank < 0) return "more than 8 ranks";
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return "rank " + std::to_string(rank + 1) + " has more than 8 squares";
        } else {
            auto const [type, colour] = piece_of_letter(c);
            if (type == none) return std::string("unknown piece letter '") + c + "'";
            if (file >= 8) return "rank " + std::to_string(rank + 1) + " has more than 8 squares";
            board[make_square(file, rank)] = type;
            colours[make_square(file, rank)] = colour;
            ++file;
        }
    }
    if (rank != 0 || file != 8) return "the placement does not have 8 ranks of 8 squares";
    return {};
}

// Material a game can reach: at most eight pawns a side, and no more pieces beyond the initial
// queen, two rooks, two bishops and two knights than pawns have gone. Beyond that the legal moves
// can outnumber what a move list holds (220: legal chess has at most 218).
std::string check_material(std::array<piece_type, 64> const& board,
                           std::array<side, 64> const& colours) {
    constexpr std::array<int, 5> initial{8, 2, 2, 2, 1}; // pawn, knight, bishop, rook, queen
    for (side c : {white, black}) {
        std::array<int, 5> count{};
        for (int s = 0; s < 64; ++s)
            if (board[s] < king && colours[s] == c) ++count[board[s]];
        int promoted = 0;
        for (int p = knight; p <= queen; ++p) promoted += std::max(count[p] - initial[p], 0);
        if (count[pawn] > initial[pawn]) return "more than 8 pawns of one side";
        if (promoted > initial[pawn] - count[pawn])
            return "more promoted pieces than missing pawns of one side";
    }
    return {};
}

} // namespace

std::variant<chessboard, std::string> read_fen(std::string_view text) {
    std::vector<std::string> fields;
    {
        std::istringstream words{std::string(text)};
        for (std::string word; words >> word;) fields.push_back(word);
    }
    if (fields.size() < 4) return std::string("a FEN needs at least four fields");
    if (fields.size() > 6) return std::string("a FEN has at most six fields");

    std::array<piece_type, 64> placed{};
    std::array<side, 64> colours{};
    if (auto problem = check_placement(fields[0], placed, colours); !problem.empty())
        return problem;
    int kings[2] = {0, 0};
    for (int s = 0; s < 64; ++s) {
        if (placed[s] == king) ++kings[colours[s]];
        if (placed[s] == pawn && (rank_of(square(s)) == 0 || rank_of(square(s)) == 7))
            return std::string("a pawn stands on the first or eighth rank");
    }
    if (kings[white] != 1 || kings[black] != 1)
        return std::string("each side needs exactly one king");
    if (auto problem = check_material(placed, colours); !problem.empty()) return problem;

    if (fields[1] != "w" && fields[1] != "b") return std::string("the side to move must be w or b");
    side const to_move = fields[1] == "w" ? white : black;

    auto stands = [&](int s, piece_type p, side c) { return placed[s] == p && colours[s] == c; };
    std::string castling;
    if (fields[2] != "-") {
        for (char c : fields[2]) {
            if (c != 'K' && c != 'Q' && c != 'k' && c != 'q')
                return std::string("unknown castling letter '") + c + "'";
            side const c_side = std::isupper(static_cast<unsigned char>(c)) ? white : black;
            int const base = c_side == white ? 0 : 56;
            int const rook_square = base + (c == 'K' || c == 'k' ? 7 : 0);
            bool const home = stands(base + 4, king, c_side) && stands(rook_square, rook, c_side);
            if (home && castling.find(c) == std::string::npos) castling += c;
        }
    }
    if (castling.empty()) castling = "-";

    std::string en_passant = "-";
    if (fields[3] != "-") {
        auto const& ep = fields[3];
        char const wanted_rank = to_move == white ? '6' : '3';
        if (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || ep[1] != wanted_rank)
            return std::string("the en passant square must be on the ") +
                   (to_move == white ? "sixth" : "third") + " rank";
        // Keep the file only if an enemy pawn can have just made the double step through it.
        int const file = ep[0] - 'a';
        side const enemy = opponent(to_move);
        int const pawn_rank = to_move == white ? 4 : 3;
        int const step = to_move == white ? 1 : -1;
        if (stands(make_square(file, pawn_rank), pawn, enemy) &&
            placed[make_square(file, pawn_rank + step)] == none &&
            placed[make_square(file, pawn_rank + 2 * step)] == none)
            en_passant = ep;
    }

    std::string halfmove = fields.size() > 4 ? fields[4] : "0";
    std::string const fullmove = fields.size() > 5 ? fields[5] : "1";
    if (!is_number(halfmove) || !is_number(fullmove))
        return std::string("the move clocks must be numbers");
    // The board counts the clock in one byte. A clock beyond it is a fifty-move draw long since
    // claimable either way; wrapping it round would hide exactly that.
    if (std::stoi(halfmove) > 255) halfmove = "255";

    chessboard board;
    board.setup(fields[0] + ' ' + fields[1] + ' ' + castling + ' ' + en_passant + ' ' + halfmove +
                ' ' + fullmove);

    // Whether the side not to move is in check, and how many pieces check the side to move.
    auto attackers_of = [&board](side defender) {
        square const k = board.king_squares[defender];
        side const enemy = opponent(defender);
        auto const& o = board.occupancy;
        return (board.pieces(enemy, pawn) & pawn_attacks(k, defender)) |
               (board.pieces(enemy, knight) & attacked_by_knight(k)) |
               (board.pieces(enemy, king) & attacked_by_king(k)) |
               ((board.pieces(enemy, bishop) | board.pieces(enemy, queen)) &
                attacked_by_bishop(k, o)) |
               ((board.pieces(enemy, rook) | board.pieces(enemy, queen)) & attacked_by_rook(k, o));
    };
    if (attackers_of(opponent(to_move)).any())
        return std::string("the side not to move is in check");
    if (attackers_of(to_move).count() > 2) return std::string("more than two pieces give check");

    debug_check_consistency(board);
    return board;
}

std::string write_fen(chessboard const& board, unsigned fullmove_number) {
    static constexpr char letters[2][7] = {{'P', 'N', 'B', 'R', 'Q', 'K', '?'},
                                           {'p', 'n', 'b', 'r', 'q', 'k', '?'}};
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            square const s = make_square(file, rank);
            piece_type const p = board.mailbox[s];
            if (p == none) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += letters[board.side_bitboards[white].test(s) ? white : black][p];
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    fen += board.side_to_move == white ? " w " : " b ";
    std::size_t const rights_at = fen.size();
    if (board.castling_rights[white] & king_side) fen += 'K';
    if (board.castling_rights[white] & queen_side) fen += 'Q';
    if (board.castling_rights[black] & king_side) fen += 'k';
    if (board.castling_rights[black] & queen_side) fen += 'q';
    if (fen.size() == rights_at) fen += '-';
    if (board.en_passant_file == no_en_passant) {
        fen += " -";
    } else {
        fen += ' ';
        fen += char('a' + board.en_passant_file);
        fen += board.side_to_move == white ? '6' : '3';
    }
    fen += ' ' + std::to_string(board.halfmove_clock) + ' ' + std::to_string(fullmove_number);
    return fen;
}

} // namespace varnel
