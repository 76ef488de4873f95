#pragma once
// The shared three- and four-man tables, and Fathom's command-line prober as the oracle the
// engine's tablebase play is checked against.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace varnel::testing {

// The tables every machine of the project has beside the repository.
inline std::string const& shared_tables() {
    static std::string const folder = MORVATH_SYZYGY_DIR;
    return folder;
}

inline bool have_shared_tables() {
    return std::filesystem::exists(std::filesystem::path(shared_tables()) / "KQvK.rtbw");
}

} // namespace varnel::testing

// Skips a test that needs the shared tables where they are not, except in CI, where they always
// are: there their absence fails the test rather than hiding it.
#define MORVATH_NEED_SHARED_TABLES()                                                             \
    do {                                                                                         \
        if (!::varnel::testing::have_shared_tables()) {                                          \
            if (std::getenv("CI") != nullptr) FAIL() << "no tables at " << MORVATH_SYZYGY_DIR;  \
            GTEST_SKIP() << "no tables at " << MORVATH_SYZYGY_DIR;                             \
        }                                                                                        \
    } while (false)

namespace varnel::testing {

inline std::string const fathom_program = "/usr/games/fathom";

// Fathom's verdict on the position for the side to move, with the FEN's halfmove clock counted:
// "Win", "CursedWin", "Draw", "BlessedLoss" or "Loss"; empty when it gave none. Fathom reports a
// checkmate as "Win" with no moves at all: the mated side's verdict is "Loss".
inline std::string fathom_verdict(std::string const& fen) {
    std::string const command =
        fathom_program + " --path=" + shared_tables() + " '" + fen + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return "";
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    auto const at = output.find("[WDL \"");
    if (at == std::string::npos) return "";
    auto const start = at + 6;
    std::string const verdict = output.substr(start, output.find('"', start) - start);
    bool const no_moves = output.find("[WinningMoves \"\"]") != std::string::npos &&
                          output.find("[DrawingMoves \"\"]") != std::string::npos &&
                          output.find("[LosingMoves \"\"]") != std::string::npos;
    return no_moves && verdict == "Win" ? "Loss" : verdict;
}

// The verdict the other side has once a move keeps this one.
inline std::string turned_round(std::string const& verdict) {
    if (verdict == "Win") return "Loss";
    if (verdict == "Loss") return "Win";
    if (verdict == "CursedWin") return "BlessedLoss";
    if (verdict == "BlessedLoss") return "CursedWin";
    return verdict;
}

} // namespace varnel::testing
