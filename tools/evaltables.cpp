// morvath-evaltables: what the piece-square tables are worth once blended by phase.
//   morvath-evaltables            summary and one diagram per piece and phase
//   morvath-evaltables --source   the two tables as diagrams in the form the source keeps them
// The evaluation blends x E + (1 - x) D with x = phase / 188; x stays at 314/188 as long as both
// sides together have two or more of each kind of piece, so that is the whole middle game.
#include "eval/tables.h"

#include <cstdio>
#include <string>

namespace {

using namespace varnel;

struct phase_t {
    char const* name;
    double x;
};

constexpr phase_t phases[] = {
    {"start and middle game (x = 314/188)", 314.0 / 188},
    {"queens off (x = 268/188)", 268.0 / 188},
    {"rook ending, two rooks (x = 246/188)", 246.0 / 188},
    {"pawn ending (x = 1)", 1.0},
};

constexpr char const* piece_names[] = {"pawn", "knight", "bishop", "rook", "queen", "king"};

double worth(piece_type p, int s, double x) {
    return x * eval::get_endgame_piece_square_table()[white][p][s] +
           (1 - x) * eval::get_default_piece_square_table()[white][p][s];
}

// Mean over the squares a piece can stand on (pawns: ranks 2 to 7).
double mean_worth(piece_type p, double x) {
    double sum = 0;
    int n = 0;
    for (int s = 0; s < 64; ++s) {
        if (p == pawn && (s < 8 || s >= 56)) continue;
        sum += worth(p, s, x);
        ++n;
    }
    return sum / n;
}

void print_diagram(auto value_of) {
    for (int rank = 7; rank >= 0; --rank) {
        std::printf("  %d ", rank + 1);
        for (int file = 0; file < 8; ++file) std::printf(" %6.0f", value_of(rank * 8 + file));
        std::printf("\n");
    }
    std::printf("          a      b      c      d      e      f      g      h\n");
}

void print_source() {
    for (bool endgame : {false, true}) {
        auto const& t = endgame ? eval::get_endgame_piece_square_table()
                                : eval::get_default_piece_square_table();
        for (int p = 0; p < 6; ++p) {
            std::printf("constexpr diagram %s_%s{\n", endgame ? "endgame" : "default",
                        piece_names[p]);
            for (int rank = 7; rank >= 0; --rank) {
                std::printf("   ");
                for (int file = 0; file < 8; ++file)
                    std::printf(" %5d,", t[white][p][rank * 8 + file]);
                std::printf("\n");
            }
            std::printf("};\n\n");
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--source") {
        print_source();
        return 0;
    }
    std::printf("Mean worth of a piece (pawns on ranks 2 to 4 in brackets; kings less 10000)\n");
    std::printf("%-40s %7s %7s %7s %7s %7s %7s %7s\n", "phase", "pawn", "(2-4)", "knight", "bishop",
                "rook", "queen", "king");
    for (auto const& ph : phases) {
        double low_pawns = 0;
        for (int s = 8; s < 32; ++s) low_pawns += worth(pawn, s, ph.x) / 24;
        std::printf("%-40s %7.0f %7.0f %7.0f %7.0f %7.0f %7.0f %7.0f\n", ph.name,
                    mean_worth(pawn, ph.x), low_pawns, mean_worth(knight, ph.x),
                    mean_worth(bishop, ph.x), mean_worth(rook, ph.x), mean_worth(queen, ph.x),
                    mean_worth(king, ph.x) - 10000);
    }
    for (int p = 0; p < 6; ++p) {
        for (auto const& ph : phases) {
            std::printf("\n%s, %s\n", piece_names[p], ph.name);
            print_diagram([&](int s) {
                if (p == pawn && (s < 8 || s >= 56)) return 0.0;
                return worth(piece_type(p), s, ph.x);
            });
        }
    }
    return 0;
}
