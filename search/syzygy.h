#pragma once
// Endgame tablebases in the Syzygy format, probed through the Fathom library, which the engine
// loads at run time (libfathom.so.1, Debian's libfathom1; fathom.dll, built from the same source,
// on Windows) only once a path is set: the engine's programs link nothing but the standard
// library, so they run on machines without it.
//
// The library keeps one set of tables for the whole process: load() replaces it, and must not run
// while any search probes. Before the library sees a folder, every table file in it is checked
// (readable, the format's magic bytes, a size the format allows). When every file passed, the
// library reads the folders themselves; when one was left out, it reads a private folder of links
// to the files that passed instead, so a damaged file is reported and never read. Such a folder
// carries the engine's process number in its name, and folders of engines that are gone (killed,
// they could not remove theirs) are swept when the next one is made. A file cut short exactly on a 64-byte block boundary cannot be told from a whole one
// without reading all of it, and is not caught. Setting the files that are loaded already (the
// same names, paths, sizes and times) keeps them as they are and reports the same find: managers
// set every option again before each game.
//
// The library sets a table up on the first probe that needs it, and Debian's build does so
// without a lock, so load() sets up every WDL table itself before it returns; the searching
// threads' probes then only read.
//
// Probes answer for positions with no castling rights and at most largest() pieces. probe_wdl()
// may run on every searching thread at once; probe_root() only on one thread at a time (the
// library's rule for root probing).
#include "board/chessboard.h"
#include "board/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::syzygy {

// A verdict for the side to move. A cursed win is a win that the fifty-move rule turns into a
// draw with best defence; a blessed loss the loss it saves.
enum class wdl : std::uint8_t { loss = 0, blessed_loss = 1, draw = 2, cursed_win = 3, win = 4 };

struct load_report {
    unsigned tables = 0;  // WDL tables found (each with or without its DTZ table)
    unsigned largest = 0; // the most pieces of a table the library took
    std::vector<std::string> notes; // what went wrong, one diagnostic each
};

// Whether a position may be in tables of up to `pieces` pieces: none have castling rights.
inline bool within_tables(chessboard const& board, unsigned pieces) {
    return board.castling_rights[white] == 0 && board.castling_rights[black] == 0 &&
           unsigned(board.occupied().count()) <= pieces;
}

// Replaces the loaded tables by those in `path`, folders separated by ':'. An empty path, or
// "<empty>", unloads them. It writes nothing itself; what the library writes meanwhile is caught
// (standard output and standard error both) and comes back among the notes, without the library's
// own count and the "munmap" lines it writes for every table it lets go of. Call it while no other
// thread writes.
load_report load(std::string const& path);

// The most pieces of a loaded table; 0 when none is loaded.
unsigned largest();

// The WDL tables' verdict on the position, which must have no castling rights and at most
// largest() pieces; as if its halfmove clock were 0. Nothing when the tables do not have it.
std::optional<wdl> probe_wdl(chessboard const& board);

// What the tables say of each legal move of the root: its verdict for the side making it, and the
// plies to the next capture or pawn move (0 when only the WDL tables could be read).
struct root_move {
    move m;
    wdl verdict;
    unsigned dtz;
};
// Every legal move's verdict, from the DTZ tables (which take the halfmove clock into account)
// where they are there and from the WDL tables otherwise; nothing when either fails. The WDL
// tables judge a position as if its clock were 0: under the fifty-move rule (`rule50`) a root
// whose clock already runs may be drawn where they say won or lost, so without the DTZ tables
// such a root gets nothing, and the search (which sees the clock) judges it.
std::optional<std::vector<root_move>> probe_root(chessboard const& board, bool rule50);

} // namespace varnel::syzygy
