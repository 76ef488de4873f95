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
void chessboard::setup(std::string_view fen, bool chess960_rules) {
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

    chess960 = chess960_rules;
    castling_rights = {0, 0};
    castling_rooks = {{{7, 0}, {63, 56}}};
    for (; at(p) != ' '; ++p) {
        char const c = at(p);
        if (c == '-') {
            castling_rights = {0, 0};
            continue;
        }
        side const owner = std::isupper(static_cast<unsigned char>(c)) ? white : black;
        char const letter = char(std::tolower(static_cast<unsigned char>(c)));
        if (letter == 'k') {
            castling_rights[owner] |= king_side;
        } else if (letter == 'q') {
            castling_rights[owner] |= queen_side;
        } else if (letter >= 'a' && letter <= 'h') {
            square const rook_square = make_square(letter - 'a', owner == white ? 0 : 7);
            int const wing = file_of(rook_square) > file_of(king_squares[owner]) ? 0 : 1;
            castling_rights[owner] |= wing == 0 ? king_side : queen_side;
            castling_rooks[owner][wing] = rook_square;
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
    reversible_plies = halfmove_clock;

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

std::variant<chessboard, std::string> read_fen(std::string_view text, bool chess960,
                                               std::vector<std::string>* notes) {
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
    // KQkq name the outermost rook on that side of the king, file letters (A-H for White, a-h
    // for Black) the rook on that file. A right whose king is off its first rank, or without a
    // rook of its colour where it points, is dropped, as is a second right for the same wing.
    // Rights that need Chess960 rules (a king off the e-file, a rook off the corner) are kept only
    // under them. The board gets KQkq for standard rights and file letters under Chess960.
    std::string castling;
    if (fields[2] != "-") {
        bool granted[2][2] = {};
        for (char c : fields[2]) {
            char const letter = char(std::tolower(static_cast<unsigned char>(c)));
            if (letter != 'k' && letter != 'q' && (letter < 'a' || letter > 'h'))
                return std::string("unknown castling letter '") + c + "'";
            side const owner = std::isupper(static_cast<unsigned char>(c)) ? white : black;
            int const base = owner == white ? 0 : 56;
            int king_file = -1;
            for (int f = 0; f < 8; ++f)
                if (stands(base + f, king, owner)) king_file = f;
            if (king_file < 0) continue;
            int rook_file = -1;
            if (letter == 'k') {
                for (int f = 7; f > king_file && rook_file < 0; --f)
                    if (stands(base + f, rook, owner)) rook_file = f;
            } else if (letter == 'q') {
                for (int f = 0; f < king_file && rook_file < 0; ++f)
                    if (stands(base + f, rook, owner)) rook_file = f;
            } else if (letter - 'a' != king_file && stands(base + (letter - 'a'), rook, owner)) {
                rook_file = letter - 'a';
            }
            if (rook_file < 0) continue;
            int const wing = rook_file > king_file ? 0 : 1;
            if (granted[owner][wing]) continue;
            bool const standard = king_file == 4 && rook_file == (wing == 0 ? 7 : 0);
            if (!standard && !chess960) {
                if (notes)
                    notes->push_back(std::string("Castling right '") + c +
                                     "' needs Chess960 rules (UCI_Chess960): dropped");
                continue;
            }
            granted[owner][wing] = true;
            if (chess960)
                castling += char((owner == white ? 'A' : 'a') + rook_file);
            else
                castling += char((owner == white ? 'K' : 'k') + (wing == 0 ? 0 : 'Q' - 'K'));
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
        // Keep the file only if an enemy pawn can have just made the double step through it,
        // and a pawn of the side to move stands beside it to take it: without one the chance
        // means nothing, and the position is the one without it (as moves make it).
        int const file = ep[0] - 'a';
        side const enemy = opponent(to_move);
        int const pawn_rank = to_move == white ? 4 : 3;
        int const step = to_move == white ? 1 : -1;
        bool const taker = (file > 0 && stands(make_square(file - 1, pawn_rank), pawn, to_move)) ||
                           (file < 7 && stands(make_square(file + 1, pawn_rank), pawn, to_move));
        if (stands(make_square(file, pawn_rank), pawn, enemy) &&
            placed[make_square(file, pawn_rank + step)] == none &&
            placed[make_square(file, pawn_rank + 2 * step)] == none && taker)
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
                    ' ' + fullmove,
                chess960);

    // Whether the side not to move is in check, and how many pieces check the side to move.
    auto attackers_of = [&board](side defender) {
        return board.attackers_of(board.king_squares[defender], opponent(defender));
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
    // KQkq where they name the outermost rook on that side of the king, as they always do in
    // standard chess; otherwise the rook's file (X-FEN).
    for (side c : {white, black}) {
        for (int wing = 0; wing < 2; ++wing) {
            if (!(board.castling_rights[c] & (wing == 0 ? king_side : queen_side))) continue;
            square const r = board.castling_rooks[c][wing];
            int const step = wing == 0 ? 1 : -1;
            bool outermost = true;
            for (int f = file_of(r) + step; f >= 0 && f < 8; f += step) {
                square const s = make_square(f, rank_of(r));
                if (board.mailbox[s] == rook && board.side_bitboards[c].test(s)) outermost = false;
            }
            char const base = c == white ? 'A' : 'a';
            if (outermost)
                fen += char((c == white ? 'K' : 'k') + (wing == 0 ? 0 : 'Q' - 'K'));
            else
                fen += char(base + file_of(r));
        }
    }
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
