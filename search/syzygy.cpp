#include "search/syzygy.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#if defined(__linux__)
#include <dlfcn.h>
#include <unistd.h>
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

constexpr char const* library_name = "libfathom.so.1";

// Opens the library on first use; nullptr, and a diagnostic that says why, when it cannot be had.
fathom_library const* open_library(std::string& why) {
#if MORVATH_RUNTIME_LIBRARIES
    static std::string failure;
    static fathom_library const* const opened = []() -> fathom_library const* {
        void* handle = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            char const* reason = dlerror();
            failure = "Tablebases need the library " + std::string(library_name) + " (" +
                      (reason ? reason : "not found") + "): install Debian's package libfathom1";
            return nullptr;
        }
        static fathom_library library;
        auto const find = [&](char const* symbol, auto& target) {
            void* address = dlsym(handle, symbol);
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

// The loaded state: the library, the largest table, and the private folder of links the library
// reads (removed when the tables are replaced and when the program ends).
struct loaded_tables {
    fathom_library const* library = nullptr;
    unsigned largest = 0;
    fs::path links;

    ~loaded_tables() { remove_links(); }
    void remove_links() {
        if (links.empty()) return;
        std::error_code ignored;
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

// Sends standard output to standard error while the library sets itself up: it announces what it
// found with a line of its own, which would otherwise reach the interface as protocol output.
template <class Body>
void with_output_on_error_stream(Body body) {
#if MORVATH_RUNTIME_LIBRARIES
    std::fflush(stdout);
    int const saved = dup(STDOUT_FILENO);
    if (saved >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
    body();
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
#else
    body();
#endif
}

// A new private folder for the links to the tables, or an empty path when none can be made.
fs::path make_private_folder() {
#if MORVATH_RUNTIME_LIBRARIES
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "morvath-syzygy-XXXXXX").string();
    if (!error && mkdtemp(pattern.data()) != nullptr) return pattern;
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

} // namespace

load_report_t load(std::string const& path) {
    load_report_t report;
    std::string const wanted = path == "<empty>" ? std::string() : path;
    if (wanted.empty() && tables.library == nullptr) return report; // nothing was ever loaded

    std::string why;
    fathom_library const* library = open_library(why);
    if (library == nullptr) {
        report.notes.push_back(why);
        return report;
    }

    // The files to use, by name: the first folder that has a good one wins.
    std::map<std::string, fs::path> chosen;
    std::size_t begin = 0;
    while (begin <= wanted.size() && !wanted.empty()) {
        std::size_t end = wanted.find(':', begin);
        if (end == std::string::npos) end = wanted.size();
        fs::path const folder = wanted.substr(begin, end - begin);
        begin = end + 1;
        if (folder.empty()) continue;
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            report.notes.push_back("Tablebase folder '" + folder.string() + "' not found");
            continue;
        }
        fs::directory_iterator entries(folder, error);
        if (error) {
            report.notes.push_back("Tablebase folder '" + folder.string() + "' cannot be read");
            continue;
        }
        for (auto const& entry : entries) {
            std::string const name = entry.path().filename().string();
            if (!is_table_name(name) || chosen.count(name)) continue;
            if (auto const problem = check_table_file(entry.path())) {
                report.notes.push_back("Tablebase file '" + entry.path().string() + "' " +
                                       *problem + ": left out");
                continue;
            }
            chosen[name] = fs::absolute(entry.path(), error);
        }
    }

    fs::path links;
    if (!chosen.empty()) {
        links = make_private_folder();
        if (links.empty()) {
            report.notes.push_back("Could not make a folder for the tablebases' links in the "
                                   "temporary folder");
            chosen.clear();
        }
    }
    for (auto const& [name, target] : chosen) {
        std::error_code error;
        fs::create_symlink(target, links / name, error);
        if (error) report.notes.push_back("Could not link the tablebase file " + target.string());
        else if (fs::path(name).extension() == ".rtbw")
            ++report.tables;
    }

    bool initialised = false;
    with_output_on_error_stream(
        [&] { initialised = library->init(links.empty() ? "" : links.string().c_str()); });
    tables.remove_links(); // the old set's, now that the library has let go of it
    tables.library = library;
    tables.links = links;
    tables.largest = initialised && report.tables > 0 ? *library->largest : 0;
    if (tables.largest == 0) report.tables = 0;
    report.largest = tables.largest;
    return report;
}

unsigned largest() { return tables.largest; }

std::optional<wdl> probe_wdl(chessboard const& b) {
    unsigned const r = tables.library->probe_wdl(
        word(b.side_bitboards[white]), word(b.side_bitboards[black]),
        word(b.piece_bitboards[king]), word(b.piece_bitboards[queen]),
        word(b.piece_bitboards[rook]), word(b.piece_bitboards[bishop]),
        word(b.piece_bitboards[knight]), word(b.piece_bitboards[pawn]), en_passant_square(b),
        b.side_to_move == white);
    if (r == probe_failed || r > 4) return std::nullopt;
    return wdl(r);
}

std::optional<std::vector<root_move_t>> probe_root(chessboard const& b) {
    move_list const legal = b.list_moves();
    std::vector<root_move_t> verdicts;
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
