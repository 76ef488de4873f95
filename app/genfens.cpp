/*
 * Parses a genfens request and draws its opening positions. read_genfens starts from the defaults
 * and overrides them pair by pair, collecting notes on what it ignores; only a missing or
 * unreadable count makes it fail. generate_fens then uses one engine for the whole request, but
 * gives each position its own generator and clears the engine before each draw, so no position
 * depends on those drawn before it.
 */
#include "app/genfens.h"

#include "board/fen.h"
#include "search/engine.h"
#include "training/opening_book.h"

#include <charconv>
#include <memory>
#include <random>
#include <sstream>

namespace varnel::app {

namespace {

std::optional<std::uint64_t> whole_number(std::string_view text) {
    std::uint64_t n = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be digits that fit 64 bits: "8x", "-1" and an empty text all give
    // nothing.
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return n;
}

// A book line drawn this many times without a position that could be kept means a book that
// holds none (lines that are no positions, or positions without a move to play).
constexpr int book_draws = 16;

// The search's cache: the size morvath-datagen plays with by default, so that the same seed
// draws the same openings in both.
constexpr int cache_mb = 16;

} // namespace

training::self_play_settings genfens_defaults() {
    training::self_play_settings s;
    s.random_plies = 8;
    s.extra_random_plies = 1;
    s.opening_margin = 300;
    s.nodes = 5000;
    s.soft_nodes = 0;
    return s;
}

std::variant<genfens_request, std::string> read_genfens(std::string_view words) {
    std::istringstream in{std::string(words)};
    std::string count;
    if (!(in >> count))
        return "No positions: genfens needs a count (genfens N seed S book PATH|None)";
    genfens_request r;
    r.openings = genfens_defaults();
    // A count of 0 is accepted and later writes no position; "-5" is refused here.
    if (auto const n = whole_number(count))
        r.count = *n;
    else
        return "No positions: the genfens count '" + count + "' is not a number";
    for (std::string name, value; in >> name;) {
        // A name without a value ends the parsing but not the request: the pairs read so far
        // stand.
        if (!(in >> value)) {
            r.notes.push_back("Ignored '" + name + "' in genfens: no value after it");
            break;
        }
        // Parsed for every pair, even a book path, for which n is simply empty. A repeated name
        // overrides the earlier value.
        auto const n = whole_number(value);
        bool used = true;
        // A known name with an unreadable or out-of-range value falls through to the last branch,
        // so "plies 101" keeps the 8 and leaves a note. The bounds are tested on the 64-bit
        // number, before the casts narrow it.
        if (name == "seed" && n)
            r.seed = *n;
        else if (name == "book")
            r.book = value == "None" || value == "none" ? "" : value;
        else if (name == "plies" && n && *n <= 100)
            r.openings.random_plies = unsigned(*n);
        else if (name == "extra" && n && *n <= 1)
            r.openings.extra_random_plies = unsigned(*n);
        else if (name == "margin" && n && *n <= 100000)
            r.openings.opening_margin = int(*n);
        else if (name == "nodes" && n && *n > 0)
            r.openings.nodes = *n;
        else
            used = false;
        if (!used) r.notes.push_back("Ignored '" + name + " " + value + "' in genfens");
    }
    return r;
}

std::optional<std::string> generate_fens(genfens_request const& request,
                                         std::function<void(std::string const&)> const& write,
                                         std::function<bool()> const& stopped) {
    std::vector<std::string> book;
    if (!request.book.empty()) {
        auto lines = training::read_book_lines(request.book);
        if (auto const* why = std::get_if<std::string>(&lines)) return "No positions: " + *why;
        book = std::move(std::get<std::vector<std::string>>(lines));
        if (book.empty()) return "No positions: no line in " + request.book;
    }
    auto engine = std::make_unique<engine::morvath>();
    engine->resize_cache(cache_mb);
    chessboard start;
    start.setup(start_position_fen);
    for (std::uint64_t i = 0; i < request.count; ++i) {
        // Asked once per position, before its draw, so a stop lets the position in progress finish
        // and i is the number already written.
        if (stopped()) return "Stopped after " + std::to_string(i) + " positions of genfens";
        // Seeded from the request's seed and i, so asking for more positions leaves the earlier
        // ones unchanged. The same generator picks the book line and then feeds draw_opening.
        std::mt19937_64 rng(training::game_seed(request.seed, i));
        std::optional<training::drawn_opening> kept;
        // Each position is a function of the seed, its number and the settings alone, as each
        // of morvath-datagen's games is: the search starts from an empty cache.
        for (int draw = 0; draw < (book.empty() ? 1 : book_draws) && !kept; ++draw) {
            // Stays empty when the book line is no position; that uses up one of the draws, and
            // the next draw picks again with the advanced generator.
            std::optional<chessboard> from;
            if (book.empty())
                from = start;
            else if (!(from = training::book_position(book[std::size_t(rng() % book.size())])))
                continue;
            engine->forget();
            auto drawn = training::draw_opening(*engine, request.openings, *from, rng);
            if (drawn.accepted) kept = std::move(drawn);
        }
        // One position that cannot be drawn ends the whole request; those already written stay
        // valid output.
        if (!kept)
            return "No more positions: none to keep for number " + std::to_string(i) +
                   (book.empty()
                        ? std::string()
                        : " in " + std::to_string(book_draws) + " lines of " + request.book);
        chessboard const& b = kept->board;
        // Derives the full-move number from the plies in move_history: none give 2 / 2 = 1, eight
        // give 10 / 2 = 5, and nine give 11 / 2 = 5, Black's turn in the same move.
        write(write_fen(b, unsigned(b.move_history.size() + 2) / 2));
    }
    return std::nullopt;
}

std::istream& operator>>(std::istream& in, genfens_words& words) {
    // Takes the rest of the line with its spaces, which read_genfens skips when it splits the
    // words.
    std::getline(in, words.text);
    return in;
}

} // namespace varnel::app
