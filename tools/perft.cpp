// morvath-perft: counts the leaves of the legal move tree, a move-generation oracle.
//   morvath-perft [--divide] DEPTH "FEN"
// With --divide, one line "MOVE: COUNT" per root move comes first. Then the speed line, and last
// always "nodes N". Leaves at depth 1 are counted from the size of the legal move list.
#include "movegen/perft.h"
#include "board/cpu.h"
#include "board/fen.h"
#include "uci/move_text.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    bool divide = false;
    int arg = 1;
    if (arg < argc && std::string(argv[arg]) == "--divide") {
        divide = true;
        ++arg;
    }
    if (argc - arg != 2) {
        std::cerr << "usage: " << argv[0] << " [--divide] DEPTH FEN\n";
        return 2;
    }
    char* end = nullptr;
    long const depth = std::strtol(argv[arg], &end, 10);
    if (*end != '\0' || depth < 0 || depth > 20) {
        std::cerr << "depth must be a number from 0 to 20\n";
        return 2;
    }
    auto read = varnel::read_fen(argv[arg + 1]);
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
