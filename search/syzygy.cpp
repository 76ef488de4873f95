#include "search/syzygy.h"

#include "board/fen.h"
#include "dorn/process.h"
#include "dorn/shared_library.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <system_error>
#include <variant>

#if defined(__linux__)
#include <unistd.h>
#define MORVATH_RUNTIME_LIBRARIES 1
#elif defined(_WIN32)
#include <io.h>
#define MORVATH_RUNTIME_LIBRARIES 1
#endif

namespace varnel::syzygy {
namespace {

namespace fs = std::filesystem;

using bits = std::uint64_t;

// The part of Fathom's interface the engine uses, as its shared library exports it.
struct fathom_library {
    bool (*init)(char const* path);
    unsigned (*probe_wdl)(bits white, bits black, bits kings, bits queens, bits rooks,
                          bits bishops, bits knights, bits pawns, unsigned ep, bool white_moves);
    unsigned (*probe_root)(bits white, bits black, bits kings, bits queens, bits rooks,
                           bits bishops, bits knights, bits pawns, unsigned rule50, unsigned ep,
                           bool white_moves, unsigned* results);
    unsigned const* largest;
};

constexpr unsigned probe_failed = 0xFFFFFFFF;
constexpr std::size_t most_root_moves = 193;

// A root result: verdict in bits 0-3, to square 4-9, from square 10-15, promotion 16-18 (1 queen,
// 2 rook, 3 bishop, 4 knight, 0 none), DTZ from bit 20.
constexpr unsigned result_wdl(unsigned r) { return r & 0xF; }
constexpr unsigned result_to(unsigned r) { return (r >> 4) & 0x3F; }
constexpr unsigned result_from(unsigned r) { return (r >> 10) & 0x3F; }
constexpr unsigned result_promotes(unsigned r) { return (r >> 16) & 0x7; }
constexpr unsigned result_dtz(unsigned r) { return r >> 20; }

#if defined(_WIN32)
// Built from Debian's source package by scripts/build-windows.sh, beside the programs.
constexpr char const* library_name = "fathom.dll";
constexpr char const* library_advice = "it comes beside the engine's programs";
// Windows separates the folders of a path list with ';', since ':' follows every drive letter.
constexpr char path_separator = ';';
#else
constexpr char const* library_name = "libfathom.so.1";
constexpr char const* library_advice = "install Debian's package libfathom1";
constexpr char path_separator = ':';
#endif

// Opens the library on first use; nullptr, and a diagnostic that says why, when it cannot be had.
fathom_library const* open_library(std::string& why) {
#if MORVATH_RUNTIME_LIBRARIES
    static std::string failure;
    static fathom_library const* const opened = []() -> fathom_library const* {
        std::string reason;
        void* const handle = dorn::open_shared_library(library_name, reason);
        if (handle == nullptr) {
            failure = "Tablebases need the library " + std::string(library_name) + " (" + reason +
                      "): " + library_advice;
            return nullptr;
        }
        static fathom_library library;
        auto const find = [&](char const* symbol, auto& target) {
            void* address = dorn::find_symbol(handle, symbol);
            if (address == nullptr) failure += std::string(failure.empty() ? "" : ", ") + symbol;
            target = reinterpret_cast<std::remove_reference_t<decltype(target)>>(address);
        };
        find("tb_init", library.init);
        find("tb_probe_wdl_impl", library.probe_wdl);
        find("tb_probe_root_impl", library.probe_root);
        find("TB_LARGEST", library.largest);
        if (!failure.empty()) {
            failure = "The tablebase library " + std::string(library_name) + " lacks " + failure;
            return nullptr;
        }
        return &library;
    }();
    why = failure;
    return opened;
#else
    why = "Tablebases are not available in this build";
    return nullptr;
#endif
}

// What a table file is, as far as telling whether it changed goes.
struct table_file {
    fs::path target;
    std::uintmax_t size = 0;
    fs::file_time_type written{};
    bool operator==(table_file const&) const = default;
};
using table_set = std::map<std::string, table_file>; // by file name

// The loaded state: the library, the files it was given, what it made of them, and the private
// folder of links the library reads (removed when the tables are replaced and when the program
// ends).
struct loaded_tables {
    fathom_library const* library = nullptr;
    bool initialised = false; // the library holds `files`
    table_set files;
    unsigned tables = 0;
    unsigned largest = 0;
    fs::path links;

    ~loaded_tables(); // defined below, where the library's output can be caught
    void remove_links() {
        if (links.empty()) return;
        std::error_code ignored;
#if defined(_WIN32)
        // A hard link shares its file's read-only mark, and Windows removes no read-only file:
        // the mark is lifted for the removal and put back on the table file itself.
        for (auto const& [name, file] : files) {
            fs::path const link = links / name;
            if (fs::remove(link, ignored) || !fs::exists(link, ignored)) continue;
            auto const mark = fs::status(link, ignored).permissions();
            fs::permissions(link, fs::perms::owner_write, fs::perm_options::add, ignored);
            fs::remove(link, ignored);
            fs::permissions(file.target, mark, fs::perm_options::replace, ignored);
        }
#endif
        fs::remove_all(links, ignored);
        links.clear();
    }
};
loaded_tables tables;

// Whether a file name is a table's: K[QRBNP]*vK[QRBNP]* with at most seven pieces, .rtbw or
// .rtbz.
bool is_table_name(std::string const& name) {
    auto const dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string const suffix = name.substr(dot);
    if (suffix != ".rtbw" && suffix != ".rtbz") return false;
    std::string const stem = name.substr(0, dot);
    auto const v = stem.find('v');
    if (v == std::string::npos || stem.size() > 8) return false;
    auto const side_ok = [](std::string const& s) {
        return !s.empty() && s[0] == 'K' &&
               std::all_of(s.begin() + 1, s.end(), [](char c) {
                   return c == 'Q' || c == 'R' || c == 'B' || c == 'N' || c == 'P';
               });
    };
    return side_ok(stem.substr(0, v)) && side_ok(stem.substr(v + 1));
}

// Why a table file cannot be used, or nothing when it can.
std::optional<std::string> check_table_file(fs::path const& file) {
    bool const wdl_file = file.extension() == ".rtbw";
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 4> magic{};
    if (!in || !in.read(reinterpret_cast<char*>(magic.data()), 4))
        return "cannot be read";
    constexpr std::array<unsigned char, 4> wdl_magic{0x71, 0xE8, 0x23, 0x5D};
    constexpr std::array<unsigned char, 4> dtz_magic{0xD7, 0x66, 0x0C, 0xA5};
    if (magic != (wdl_file ? wdl_magic : dtz_magic)) return "is not a Syzygy table";
    std::error_code error;
    auto const size = fs::file_size(file, error);
    // The format's data comes in 64-byte blocks, followed by a 16-byte checksum.
    if (error || size % 64 != 16) return "is incomplete";
    return std::nullopt;
}

// Runs `body` with the library's standard output and standard error caught, and returns what it
// wrote there, line by line. The library announces what it found on standard output, which would
// otherwise reach the interface as protocol output, and writes "munmap: ..." for every table it
// lets go of: its unmapping reports success as an error.
template <class Body>
std::vector<std::string> catching_library_output(Body body) {
    std::vector<std::string> written;
#if MORVATH_RUNTIME_LIBRARIES
    std::fflush(stdout);
    std::fflush(stderr);
    // Without a temporary file (Windows makes it in the drive's top folder, which an ordinary
    // user may not write) the lines go where they would have gone.
    std::FILE* const caught = std::tmpfile();
    int const out = fileno(stdout), err = fileno(stderr);
    int const saved_out = caught ? dup(out) : -1;
    int const saved_err = caught ? dup(err) : -1;
    bool const redirected = saved_out >= 0 && saved_err >= 0;
    if (redirected) {
        dup2(fileno(caught), out);
        dup2(fileno(caught), err);
    }
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    if (redirected) {
        dup2(saved_out, out);
        dup2(saved_err, err);
        std::rewind(caught);
        std::string line;
        for (int c; (c = std::fgetc(caught)) != EOF;) {
            if (c != '\n') {
                line += char(c);
                continue;
            }
            written.push_back(line);
            line.clear();
        }
        if (!line.empty()) written.push_back(line);
    }
    if (saved_out >= 0) close(saved_out);
    if (saved_err >= 0) close(saved_err);
    if (caught) std::fclose(caught);
#else
    body();
#endif
    return written;
}

// Whether a line the library wrote is worth passing on: not its unmapping noise, and not its own
// count of the files, which the load report says better.
bool worth_passing_on(std::string const& line) {
    return !line.empty() && line.rfind("munmap: ", 0) != 0 &&
           line.rfind("info string Found ", 0) != 0;
}

// At the end of the run (every search over) the library lets go of the tables before their
// folder of links goes: Windows removes no file that a program still has mapped.
loaded_tables::~loaded_tables() {
#if defined(_WIN32)
    if (!links.empty() && initialised && library != nullptr)
        catching_library_output([this] { library->init(""); });
#endif
    remove_links();
}

constexpr std::string_view links_prefix = "morvath-syzygy-";

// Removes the folders of links that engines which are gone left behind (killed, they could not
// clean up): each folder's name carries its engine's process number.
#if MORVATH_RUNTIME_LIBRARIES
void sweep_abandoned_folders(fs::path const& temporary) {
    std::error_code error;
    fs::directory_iterator entries(temporary, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::string const name = entries->path().filename().string();
        if (name.rfind(links_prefix, 0) != 0) continue;
        char* end = nullptr;
        long const pid = std::strtol(name.c_str() + links_prefix.size(), &end, 10);
        if (pid <= 0 || end == nullptr || *end != '-' || pid == dorn::current_process_id())
            continue;
        if (dorn::process_has_ended(pid)) {
            std::error_code ignored;
            fs::remove_all(entries->path(), ignored);
        }
    }
}
#endif

// A new private folder for the links to the tables, or an empty path when none can be made.
fs::path make_private_folder() {
#if MORVATH_RUNTIME_LIBRARIES
    std::error_code error;
    fs::path const temporary = fs::temp_directory_path(error);
    if (error) return {};
    sweep_abandoned_folders(temporary);
    std::string const stem = std::string(links_prefix) + std::to_string(dorn::current_process_id());
#if defined(_WIN32)
    // No mkdtemp: a new name until one is free (a folder that exists is never taken over).
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        fs::path const folder =
            temporary / (stem + "-" + std::to_string(std::random_device{}() % 1000000));
        if (fs::create_directory(folder, error)) return folder;
    }
#else
    std::string pattern = (temporary / (stem + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) return pattern;
#endif
#endif
    return {};
}

bits word(bitboard::plain b) { return b.word; }

// The en passant target square, or 0 for none (a1 is never one).
unsigned en_passant_square(chessboard const& board) {
    if (board.en_passant_file == no_en_passant) return 0;
    int const rank = board.side_to_move == white ? 5 : 2;
    return unsigned(make_square(board.en_passant_file, rank));
}

unsigned promotes_code(move m) {
    if (kind_of(m) != promotion) return 0;
    switch (promotion_piece(m)) {
    case queen:
        return 1;
    case rook:
        return 2;
    case bishop:
        return 3;
    default:
        return 4;
    }
}

unsigned probe_wdl_with(fathom_library const& library, chessboard const& b) {
    return library.probe_wdl(
        word(b.side_bitboards[white]), word(b.side_bitboards[black]),
        word(b.piece_bitboards[king]), word(b.piece_bitboards[queen]),
        word(b.piece_bitboards[rook]), word(b.piece_bitboards[bishop]),
        word(b.piece_bitboards[knight]), word(b.piece_bitboards[pawn]), en_passant_square(b),
        b.side_to_move == white);
}

// A position with the material of the table named `stem` ("KQPvKR": White's pieces, then
// Black's) in which White, to move, has no capture: probing it makes the library set up that very
// table, since no capture's outcome can answer first. The squares come from a fixed sequence, so
// the same table always gets the same position.
std::optional<chessboard> position_with_material(std::string const& stem) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto const next_square = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return int(state % 64);
    };
    for (int attempt = 0; attempt < 4000; ++attempt) {
        std::array<char, 64> placed{};
        bool black_pieces = false, fits = true;
        for (char letter : stem) {
            if (letter == 'v') {
                black_pieces = true;
                continue;
            }
            int square = next_square();
            while (placed[square] != 0) square = next_square();
            int const rank = square / 8;
            if (letter == 'P' && (rank == 0 || rank == 7)) fits = false;
            placed[square] = black_pieces ? char(letter - 'A' + 'a') : letter;
        }
        if (!fits) continue;
        std::string fen;
        for (int rank = 7; rank >= 0; --rank) {
            int empty = 0;
            for (int file = 0; file < 8; ++file) {
                char const p = placed[rank * 8 + file];
                if (p == 0) {
                    ++empty;
                    continue;
                }
                if (empty != 0) fen += char('0' + empty);
                empty = 0;
                fen += p;
            }
            if (empty != 0) fen += char('0' + empty);
            if (rank != 0) fen += '/';
        }
        auto read = read_fen(fen + " w - - 0 1");
        auto* const board = std::get_if<chessboard>(&read);
        if (board == nullptr) continue;
        move_list const moves = board->list_moves();
        if (std::none_of(moves.begin(), moves.end(), [&](move m) { return board->is_capture(m); }))
            return *board;
    }
    return std::nullopt;
}

// The library sets a table up on its first probe, and Debian's build of it does that without a
// lock: two threads that meet a table first at the same time both set it up, and one reads it
// half made. So every WDL table is set up here, on one thread, before any search probes; from
// then on the search's probes only read. (The DTZ tables are read by the root probe alone, which
// runs before the helper threads start.)
void set_up_every_table(fathom_library const& library, table_set const& files) {
    for (auto const& [name, file] : files) {
        fs::path const path(name);
        if (path.extension() != ".rtbw") continue;
        if (auto const board = position_with_material(path.stem().string()))
            probe_wdl_with(library, *board);
    }
}

} // namespace

load_report load(std::string const& path) {
    load_report report;
    std::string const wanted = path == "<empty>" ? std::string() : path;
    if (wanted.empty() && tables.library == nullptr) return report; // nothing was ever loaded

    std::string why;
    fathom_library const* library = open_library(why);
    if (library == nullptr) {
        report.notes.push_back(why);
        return report;
    }

    // The files to use, by name: the first folder that has a good one wins.
    table_set chosen;
    bool left_out = false; // a table file failed its checks
    std::size_t begin = 0;
    while (begin <= wanted.size() && !wanted.empty()) {
        std::size_t end = wanted.find(path_separator, begin);
        if (end == std::string::npos) end = wanted.size();
        fs::path const folder = wanted.substr(begin, end - begin);
        begin = end + 1;
        if (folder.empty()) continue;
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            report.notes.push_back("Tablebase folder '" + folder.string() + "' not found");
            continue;
        }
        // The forms that report errors instead of throwing them: a folder can fail part-way.
        fs::directory_iterator entries(folder, error);
        if (error) {
            report.notes.push_back("Tablebase folder '" + folder.string() + "' cannot be read");
            continue;
        }
        for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
            fs::directory_entry const& entry = *entries;
            std::string const name = entry.path().filename().string();
            if (!is_table_name(name) || chosen.count(name)) continue;
            if (auto const problem = check_table_file(entry.path())) {
                report.notes.push_back("Tablebase file '" + entry.path().string() + "' " +
                                       *problem + ": left out");
                left_out = true;
                continue;
            }
            std::error_code unknown; // a size or time that cannot be had only makes it "changed"
            table_file file{fs::absolute(entry.path(), unknown),
                            fs::file_size(entry.path(), unknown),
                            fs::last_write_time(entry.path(), unknown)};
            chosen[name] = file;
        }
        if (error)
            report.notes.push_back("Tablebase folder '" + folder.string() +
                                   "' could not be read to the end: " + error.message());
    }

    // The same files as the loaded ones: the library keeps them, with the tables it has set up,
    // and the report is the one they gave.
    if (tables.initialised && chosen == tables.files) {
        report.tables = tables.tables;
        report.largest = tables.largest;
        return report;
    }

    // When every table file passed, the library reads the folders themselves (it takes the
    // first folder that has a file, as we do); only a file left out needs a folder of links to
    // the others.
    fs::path links;
    std::string library_path;
    if (!left_out) {
        library_path = wanted;
        for (auto const& [name, file] : chosen)
            if (fs::path(name).extension() == ".rtbw") ++report.tables;
    } else if (!chosen.empty()) {
        links = make_private_folder();
        if (links.empty()) {
            report.notes.push_back("Could not make a folder for the tablebases' links in the "
                                   "temporary folder");
            chosen.clear();
        }
        for (auto const& [name, file] : chosen) {
            std::error_code error;
#if defined(_WIN32)
            // A symbolic link needs a privilege that ordinary users lack on Windows (without
            // Developer Mode); a hard link does not, where the temporary folder is on the tables'
            // drive, but it shares the file's read-only mark, which keeps Windows from removing it.
            fs::create_symlink(file.target, links / name, error);
            if (error) fs::create_hard_link(file.target, links / name, error);
#else
            fs::create_symlink(file.target, links / name, error);
#endif
            if (error)
                report.notes.push_back("Could not link the tablebase file " + file.target.string());
            else if (fs::path(name).extension() == ".rtbw")
                ++report.tables;
        }
        library_path = links.string();
    }

    bool initialised = false;
    auto const library_lines = catching_library_output([&] {
        initialised = library->init(library_path.c_str());
        if (initialised) set_up_every_table(*library, chosen);
    });
    for (auto const& line : library_lines) {
        if (!worth_passing_on(line)) continue;
        std::string_view const prefix = "info string ";
        report.notes.push_back(line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line);
    }
    tables.remove_links(); // the old set's, now that the library has let go of it
    tables.library = library;
    tables.links = links;
    tables.initialised = initialised;
    tables.files = initialised ? chosen : table_set{};
    tables.largest = initialised && report.tables > 0 ? *library->largest : 0;
    if (tables.largest == 0) report.tables = 0;
    tables.tables = report.tables;
    report.largest = tables.largest;
    return report;
}

unsigned largest() { return tables.largest; }

std::optional<wdl> probe_wdl(chessboard const& b) {
    unsigned const r = probe_wdl_with(*tables.library, b);
    if (r == probe_failed || r > 4) return std::nullopt;
    return wdl(r);
}

std::optional<std::vector<root_move>> probe_root(chessboard const& b, bool rule50) {
    move_list const legal = b.list_moves();
    std::vector<root_move> verdicts;
    std::array<unsigned, most_root_moves + 1> results;
    results.fill(probe_failed);
    unsigned const r = tables.library->probe_root(
        word(b.side_bitboards[white]), word(b.side_bitboards[black]),
        word(b.piece_bitboards[king]), word(b.piece_bitboards[queen]),
        word(b.piece_bitboards[rook]), word(b.piece_bitboards[bishop]),
        word(b.piece_bitboards[knight]), word(b.piece_bitboards[pawn]), b.halfmove_clock,
        en_passant_square(b), b.side_to_move == white, results.data());
    if (r != probe_failed) {
        for (move m : legal) {
            auto const found = std::find_if(results.begin(), results.end(), [&](unsigned x) {
                return x != probe_failed && result_from(x) == move_from(m) &&
                       result_to(x) == move_to(m) && result_promotes(x) == promotes_code(m);
            });
            if (found == results.end()) return std::nullopt;
            verdicts.push_back({m, wdl(result_wdl(*found)), result_dtz(*found)});
        }
        return verdicts;
    }
    // Without the DTZ tables: each move's verdict is the opponent's after it, turned round.
    if (rule50 && b.halfmove_clock > 0) return std::nullopt;
    for (move m : legal) {
        chessboard after = b;
        [[maybe_unused]] auto const undo = after.do_move(m);
        auto const theirs = probe_wdl(after);
        if (!theirs) return std::nullopt;
        verdicts.push_back({m, wdl(4 - unsigned(*theirs)), 0});
    }
    return verdicts;
}

} // namespace varnel::syzygy
