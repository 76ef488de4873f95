/*
 * Measures pieces by removal: the position is evaluated once whole and again without each piece
 * other than a king, and the difference is that piece's worth. Each evaluation rebuilds both
 * sides' feature lists from the board, which is never changed. Scores stay in centipawns until
 * describe turns them into text, and it needs the same board that break_down was given.
 */
#include "eval/network_report.h"

#include "board/bitboard.h"

#include <cstdio>
#include <cstdlib>

namespace varnel::eval {
namespace {

// The evaluation from White's view with the piece on `left_out` taken off (none: all pieces).
int white_view_without(quantised_network const& net, chessboard const& board,
                       std::optional<square> left_out) {
    // One entry per piece for each perspective, so the board may hold at most 32 pieces.
    std::array<int, 32> views[2];
    int counts[2] = {0, 0};
    for (side perspective : {white, black})
        for (std::uint64_t rest = board.occupied().word; rest != 0; rest &= rest - 1) {
            auto const s = bitboard::lowest_square(rest);
            // An empty `left_out` equals no square, so nothing is skipped then.
            if (s == left_out) continue;
            side const colour = board.side_bitboards[black].test(s) ? black : white;
            views[perspective][std::size_t(counts[perspective]++)] = network_feature(
                perspective, board.king_squares[perspective], colour, board.mailbox[s], s);
        }
    std::span<int const> const w(views[white].data(), std::size_t(counts[white]));
    std::span<int const> const b(views[black].data(), std::size_t(counts[black]));
    // Both lists have the same length, so either count will do. It excludes the piece left out, so
    // the bucket can differ from the full position's.
    int const bucket = network_output_bucket(counts[white]);
    // The side to move's features go first and the score comes back from its view, hence the
    // negation for Black below.
    int const own = board.side_to_move == white ? quantised_evaluation(net, w, b, bucket)
                                                : quantised_evaluation(net, b, w, bucket);
    return board.side_to_move == white ? own : -own;
}

std::string pawns(int centipawns) {
    char text[16];
    // The sign is written separately because -26 / 100 is 0 and would lose the minus; -26 gives
    // "-0.26".
    std::snprintf(text, sizeof text, "%c%d.%02d", centipawns < 0 ? '-' : '+',
                  std::abs(centipawns) / 100, std::abs(centipawns) % 100);
    return text;
}

// A piece's worth in pawns for a cell of `width` columns: with two decimals where they fit, else
// in whole pawns (a damaged or unusual net can make a piece worth hundreds of pawns).
std::string pawns_within(int centipawns, std::size_t width) {
    std::string text = pawns(centipawns);
    if (text.size() <= width) return text;
    char whole[16];
    // Adding 50 rounds to the nearest pawn: 123456 would need "+1234.56", too wide for 7 columns,
    // and becomes "+1235".
    std::snprintf(whole, sizeof whole, "%c%d", centipawns < 0 ? '-' : '+',
                  (std::abs(centipawns) + 50) / 100);
    return whole;
}

// Appends `text` centred in `width` columns; text wider than that is written whole, and the row
// runs on past the cell.
void append_centred(std::string& line, std::string const& text, std::size_t width) {
    if (text.size() >= width) {
        line.append(text);
        return;
    }
    // An odd spare column goes to the right: "+12.34" in 7 columns gets no space before it and one
    // after.
    std::size_t const left = (width - text.size()) / 2;
    line.append(left, ' ');
    line.append(text);
    line.append(width - text.size() - left, ' ');
}

} // namespace

network_breakdown break_down(quantised_network const& net, chessboard const& board) {
    network_breakdown result;
    result.white_view = white_view_without(net, board, std::nullopt);
    for (std::uint64_t rest = board.occupied().word; rest != 0; rest &= rest - 1) {
        auto const s = bitboard::lowest_square(rest);
        // Features are built from the king squares, so both kings must stay; their worth remains
        // empty.
        if (board.mailbox[s] == king) continue;
        // Black's pieces usually come out negative: 26 with a knight and 350 without it gives
        // -324.
        result.worth[s] = result.white_view - white_view_without(net, board, s);
    }
    return result;
}

std::vector<std::string> describe(network_breakdown const& breakdown, chessboard const& board) {
    constexpr std::size_t cell = 7;
    std::string rule(1, ' ');
    for (int file = 0; file < 8; ++file) {
        rule.push_back('+');
        rule.append(cell, '-');
    }
    rule.push_back('+');
    std::vector<std::string> lines{"Each piece's worth: the evaluation less the evaluation without "
                                   "it, in pawns from White's view",
                                   rule};
    for (int rank = 7; rank >= 0; --rank) {
        std::string pieces(" |"), values(" |");
        for (int file = 0; file < 8; ++file) {
            square const s = make_square(file, rank);
            char letter = ' ';
            if (board.mailbox[s] != none) {
                // The letters follow piece_type's numbering and must change with it.
                letter = "pnbrqk"[board.mailbox[s]];
                if (board.side_bitboards[white].test(s)) letter = char(letter - 'a' + 'A');
            }
            append_centred(pieces, std::string(1, letter), cell);
            pieces.push_back('|');
            // This tests for presence, not for zero: a worth of 0 prints "+0.00", while kings and
            // empty squares stay blank.
            append_centred(
                values,
                breakdown.worth[s] ? pawns_within(*breakdown.worth[s], cell) : std::string(), cell);
            values.push_back('|');
        }
        pieces.push_back(' ');
        pieces.push_back(char('1' + rank));
        lines.push_back(pieces);
        lines.push_back(values);
        lines.push_back(rule);
    }
    std::string files(1, ' ');
    for (int file = 0; file < 8; ++file) {
        // Stands in for the border column, keeping the letters centred under their cells.
        files.push_back(' ');
        append_centred(files, std::string(1, char('a' + file)), cell);
    }
    files.erase(files.find_last_not_of(' ') + 1);
    lines.push_back(files);
    lines.emplace_back();
    lines.push_back("Network evaluation: " + pawns(breakdown.white_view) + " (white side)");
    return lines;
}

} // namespace varnel::eval
