// morvath-perft: counts the leaves of the legal move tree, a move-generation oracle.
//   morvath-perft [--divide] [--960] DEPTH "FEN"
// With --divide, one line "MOVE: COUNT" per root move comes first. Then the speed line, and last
// always "nodes N". Leaves at depth 1 are counted from the size of the legal move list. With
// --960 the position follows Chess960 rules, as the engine's with UCI_Chess960 on: castling
// rights may name any rook, and --divide writes castling as the king taking its rook.
#include "movegen/perft.h"
#include "board/cpu.h"
#include "board/fen.h"
#include "uci/move_text.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    bool divide = false;
    bool chess960 = false;
    int arg = 1;
    for (; arg < argc; ++arg) {
        std::string const flag = argv[arg];
        if (flag == "--divide")
            divide = true;
        else if (flag == "--960")
            chess960 = true;
        else
            break;
    }
    if (argc - arg != 2) {
        std::cerr << "usage: " << argv[0] << " [--divide] [--960] DEPTH FEN\n";
        return 2;
    }
    char* end = nullptr;
    long const depth = std::strtol(argv[arg], &end, 10);
    if (*end != '\0' || depth < 0 || depth > 20) {
        std::cerr << "depth must be a number from 0 to 20\n";
        return 2;
    }
    std::vector<std::string> notes;
    auto read = varnel::read_fen(argv[arg + 1], chess960, &notes);
    for (auto const& note : notes) std::cerr << note << '\n';
    if (auto const* reason = std::get_if<std::string>(&read)) {
        std::cerr << "bad FEN: " << *reason << '\n';
        return 2;
    }
    auto& board = std::get<varnel::chessboard>(read);

    auto const start = std::chrono::steady_clock::now();
    std::uint64_t nodes = 0;
    if (divide && depth > 0) {
        for (auto m : board.list_moves()) {
            auto const undo = board.do_move(m);
            std::uint64_t const count = varnel::perft(board, int(depth) - 1);
            board.undo_move(undo);
            std::cout << varnel::uci::move_text(m) << ": " << count << '\n';
            nodes += count;
        }
    } else {
        nodes = varnel::perft(board, int(depth));
    }
    double const seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "nps " << static_cast<std::uint64_t>(seconds > 0 ? nodes / seconds : 0) << " ("
              << varnel::cpu::variant_name << ", " << seconds << " s)\n";
    std::cout << "nodes " << nodes << '\n';
    return 0;
}
