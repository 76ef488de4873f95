/*
 * Reads the argument of "position" word by word, first the starting position, then the moves,
 * which are appended to the list without checking that they are legal there.
 */
#include "uci/board_position.h"

#include "uci/move_text.h"

namespace varnel::uci {

std::istream& operator>>(std::istream& in, board_position& position) {
    std::string word;
    if (!(in >> word)) return in;
    bool moves_follow = false;
    if (word == "startpos") {
        position.fen = start_position_fen;
    } else if (word == "fen") {
        std::string fen;
        for (int field = 0; field < 6 && in >> word; ++field) {
            if (word == "moves") {
                moves_follow = true;
                break;
            }
            if (field > 0) fen += ' ';
            fen += word;
        }
        position.fen = fen;
    } else {
        in.setstate(std::ios::failbit);
        return in;
    }
    // If the FEN loop has already consumed "moves", the short circuit keeps the first move from
    // being read in its place.
    if (!moves_follow && !(in >> word && word == "moves")) return in;
    while (in >> word) {
        auto const m = read_move(word);
        if (!m) {
            in.setstate(std::ios::failbit);
            break;
        }
        position.moves.push_back(*m);
    }
    return in;
}

} // namespace varnel::uci
