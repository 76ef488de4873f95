/*
 * Plays the engine against itself and keeps the quiet positions of the game as training data.
 * play_game seeds a generator from the game's index, takes a start from draw_opening, then repeats
 * end-of-game tests, one search, perhaps a kept position, the move and adjudication. Both
 * functions search through search_once, where a score_keeper notes each finished pass and raises
 * the stop count at the soft node limit. The result is known only when the loop ends, so the kept
 * records receive it afterwards.
 */
#include "training/self_play.h"

#include "board/fen.h"
#include "search/engine.h"
#include "search/search_settings.h"
#include "search/strength_limit.h"

#include <algorithm>
#include <atomic>
#include <random>

namespace varnel::training {
namespace {

// The score of the search's latest report, the last completed iteration's (a mate on the search's
// scale, by its sign the winner's).
struct search_score {
    int value = 0;
    bool mate = false;
    bool seen = false;
};

// Keeps the latest score and, with a soft node limit, stops the search once a pass ends at or
// beyond it.
struct score_keeper final : engine::search_sink {
    search_score score;
    std::atomic<std::uint64_t>* stops = nullptr;
    std::uint64_t soft_nodes = 0;
    void depth_done(engine::depth_report const& report) override {
        score = {report.score, is_mate_score(report.score), true};
        // The score is stored before the stop is raised, so the pass that crosses the limit still
        // counts.
        if (soft_nodes != 0 && report.nodes >= soft_nodes) stops->fetch_add(1);
    }
};

bool is_capture_or_promotion(chessboard const& board, move m) {
    // An en passant capture lands on an empty square, so the mailbox test alone would miss it.
    return board.mailbox[move_to(m)] != none || kind_of(m) == en_passant || kind_of(m) == promotion;
}

// Plays `plies` random legal moves; false if the line ran into a position without moves.
bool random_line(chessboard& board, unsigned plies, std::mt19937_64& rng) {
    for (unsigned i = 0; i < plies; ++i) {
        move_list const moves = board.list_moves();
        if (moves.empty()) return false;
        board.do_move(moves[std::size_t(rng() % moves.size())]);
    }
    // The loop tests only before each move, so the position after the last one needs its own test.
    return !board.list_moves().empty();
}

// One search of the engine with the settings' node limits: its move and the score of its last
// whole pass. `stops` is the stop count the soft limit raises.
std::pair<move, search_score> search_once(engine::morvath& engine,
                                          self_play_settings const& settings,
                                          chessboard const& position,
                                          std::atomic<std::uint64_t>& stops) {
    search_settings limits;
    limits.nodes = settings.nodes;
    engine.board = position;
    engine.has_position = true;
    score_keeper keeper;
    keeper.stops = &stops;
    keeper.soft_nodes = settings.soft_nodes;
    // Reading the count afresh lets one counter serve search after search: raises made by earlier
    // ones are already in it.
    std::uint64_t const issued = stops.load();
    move const best = engine.search(engine::go_control{{&stops, issued}, &keeper}, limits);
    return {best, keeper.score};
}

} // namespace

drawn_opening draw_opening(engine::morvath& engine, self_play_settings const& settings,
                           chessboard const& start, std::mt19937_64& rng) {
    std::atomic<std::uint64_t> stops{0};
    drawn_opening drawn{start};
    // The generator is used here only when the option is on. The choice is made once, outside the
    // loop, so every attempt has the same length, such as 8 or 9 plies.
    unsigned const plies =
        settings.random_plies + (settings.extra_random_plies ? unsigned(rng() % 2) : 0u);
    // A random line that ends the game (a quick mate or stalemate), or leaves one side far ahead,
    // is drawn again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        drawn.board = start;
        if (!random_line(drawn.board, plies, rng)) continue;
        if (settings.opening_margin == 0) return {std::move(drawn.board), true};
        auto const [best, score] = search_once(engine, settings, drawn.board, stops);
        // A search that finished no pass has its opening refused too. With a margin of 150, -150
        // passes and 151 does not.
        if (score.seen && !score.mate && std::abs(score.value) <= settings.opening_margin)
            return {std::move(drawn.board), true};
    }
    // The last attempt's board, with accepted still false. It may have no legal moves, which
    // play_game's loop tests for first.
    return drawn;
}

// Neighbouring (seed, index) pairs go to unrelated generator states.
std::uint64_t game_seed(std::uint64_t seed, std::uint64_t index) {
    // Mixing the seed before the index joins it keeps (1, 2) and (2, 1) apart, where a plain
    // exclusive or gives 3 for both.
    return engine::mix_seed(engine::mix_seed(seed) ^ index);
}

bool is_threefold(chessboard const& board) {
    std::size_t const n = board.key_history.size();
    // Only positions an even number of plies back have the same side to move. With a clock of 9
    // and 20 keys, reach is 8 and keys 12, 14, 16 and 18 are compared. The current position is not
    // among them, so two matches make three occurrences.
    std::size_t const reach = std::min<std::size_t>(board.halfmove_clock, n) & ~std::size_t(1);
    int seen = 0;
    for (std::size_t i = n - reach; i < n; i += 2) seen += board.key_history[i] == board.key;
    return seen >= 2;
}

std::uint8_t result_byte(double result_white) {
    return result_white > 0.75 ? 2 : result_white < 0.25 ? 0 : 1;
}

std::string data_line(kept_position const& p, double result_white) {
    char const* result = result_white > 0.75 ? "1" : result_white < 0.25 ? "0" : "0.5";
    return p.fen + " | " + result + " | " + std::to_string(p.score_white);
}

game_record play_game(engine::morvath& engine, self_play_settings const& settings,
                      std::uint64_t index, std::optional<chessboard> const& opening) {
    std::mt19937_64 rng(game_seed(settings.seed, index));
    chessboard start;
    if (opening)
        start = *opening;
    else
        start.setup(start_position_fen);
    engine.forget();
    std::atomic<std::uint64_t> stops{0};
    chessboard board = draw_opening(engine, settings, start, rng).board;
    // The searches that judged openings must not influence the game's own through the cache.
    engine.forget();

    game_record game;
    unsigned win_streak = 0, draw_streak = 0;
    int last_sign = 0;
    auto finish = [&](game_end end, double result) {
        game.end = end;
        game.result_white = result;
    };
    for (;;) {
        move_list const moves = board.list_moves();
        side const us = board.side_to_move;
        // Tested before the draws, so a mate delivered as the halfmove clock reaches 100 still
        // wins.
        if (moves.empty()) {
            if (board.in_check())
                finish(game_end::checkmate, us == white ? 0.0 : 1.0);
            else
                finish(game_end::stalemate, 0.5);
            break;
        }
        if (board.halfmove_clock >= 100) {
            finish(game_end::fifty_moves, 0.5);
            break;
        }
        if (is_threefold(board)) {
            finish(game_end::repetition, 0.5);
            break;
        }
        if (default_search_control::is_insufficient_material(board)) {
            finish(game_end::insufficient_material, 0.5);
            break;
        }
        if (game.plies >= settings.max_plies) {
            finish(game_end::too_long, 0.5);
            break;
        }

        auto [best, score] = search_once(engine, settings, board, stops);
        if (std::find(moves.begin(), moves.end(), best) == moves.end()) best = moves[0];
        int const white_score = us == white ? score.value : -score.value;

        if (score.seen && !score.mate && !board.in_check() &&
            !is_capture_or_promotion(board, best)) {
            // A history of 0 or 1 moves gives 1, and 2 gives 2. The result 1 passed below is a
            // filler until the loop ends.
            unsigned const fullmove = (unsigned(board.move_history.size()) + 2) / 2;
            game.positions.push_back({write_fen(board, fullmove), white_score,
                                      encode_record(board, white_score, 1,
                                                    std::uint16_t(std::min(fullmove, 65535u)))});
        }

        // Adjudication. A mate score counts as beyond every margin.
        int const sign = white_score > 0 ? 1 : white_score < 0 ? -1 : 0;
        bool const decisive = score.mate || std::abs(white_score) >= settings.win_margin;
        // With a margin of 1000, White scores of 1100, 1200 and -1050 give streaks of 1, 2 and 1:
        // a change of side starts anew, a score inside the margin resets to 0.
        win_streak = decisive && sign == last_sign ? win_streak + 1 : decisive ? 1 : 0;
        last_sign = sign;
        bool const quiet_score = !score.mate && std::abs(white_score) <= settings.draw_margin;
        draw_streak = quiet_score ? draw_streak + 1 : 0;

        board.do_move(best);
        ++game.plies;
        if (win_streak >= settings.win_plies) {
            finish(game_end::adjudicated_win, sign > 0 ? 1.0 : 0.0);
            break;
        }
        // The history now includes the move just played, so 81 entries give 41, the first number
        // beyond a limit of 40.
        unsigned const move_number = (unsigned(board.move_history.size()) + 1) / 2;
        if (move_number > settings.draw_after_move && draw_streak >= settings.draw_plies) {
            finish(game_end::adjudicated_draw, 0.5);
            break;
        }
    }
    for (auto& p : game.positions) p.record[26] = result_byte(game.result_white);
    return game;
}

} // namespace varnel::training
