// Sessions in which the interface does not wait: analysis interfaces send "stop", "position" and
// the next "go" in one burst while the user steps through a game, and tournament managers send
// "isready" to wait for a new cache or a new game. A stop must end the search it was meant for,
// every "go" gets one answer in order, and "readyok" comes only once the work before it is done.
#include "tests/support/protocol_harness.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>

using namespace protocol_test;
using namespace varnel;
using namespace varnel::testing;

namespace {

bool is_answer(std::string const& line) { return line.starts_with("bestmove "); }

// The legal moves of "position startpos moves <moves>" as move texts.
std::vector<std::string> legal_after(std::vector<std::string> const& moves) {
    auto board = board_from(std::string(start_position_fen));
    for (auto const& m : moves) board.do_move(legal_move(board, m));
    return texts(board.list_moves());
}

bool contains(std::vector<std::string> const& list, std::string const& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Long enough that a stop that is lost shows (the clock search would think for about half a
// minute, the infinite one for ever); short enough for a sanitizer build that works as it should.
constexpr auto prompt = 5s;

} // namespace

TEST(ProtocolStop, AStopSentAheadOfTheNextGoEndsTheSearchItFollows) {
    engine_session engine;
    engine.send("position startpos");
    for (auto line :
         {"go wtime 600000 btime 600000", "stop", "position startpos moves e2e4", "go depth 1"})
        engine.send(line);
    auto const first = engine.output_until(is_answer, prompt);
    ASSERT_TRUE(is_answer(first.back())) << first.back();
    EXPECT_TRUE(contains(legal_after({}), first.back().substr(9))) << first.back();
    auto const second = engine.output_until(is_answer, prompt);
    ASSERT_TRUE(is_answer(second.back())) << second.back();
    EXPECT_TRUE(contains(legal_after({"e2e4"}), second.back().substr(9))) << second.back();
}

TEST(ProtocolStop, AGoAfterAStopNeverRevivesTheSearchBeforeIt) {
    engine_session engine;
    engine.send("position startpos");
    for (auto line : {"go infinite", "stop", "position startpos moves e2e4", "go infinite"})
        engine.send(line);
    auto const first = engine.output_until(is_answer, prompt);
    ASSERT_TRUE(is_answer(first.back())) << first.back();
    EXPECT_TRUE(contains(legal_after({}), first.back().substr(9))) << first.back();
    // The second search was not stopped: it keeps searching until its own "stop".
    auto const held = engine.output_until(is_answer, 300ms);
    EXPECT_EQ(held.back(), timed_out);
    engine.send("stop");
    auto const second = engine.output_until(is_answer, prompt);
    ASSERT_TRUE(is_answer(second.back())) << second.back();
    EXPECT_TRUE(contains(legal_after({"e2e4"}), second.back().substr(9))) << second.back();
    EXPECT_EQ(engine.sync().size(), 1u);
}

TEST(ProtocolStop, ReadyokFollowsTheWorkQueuedBeforeIt) {
    engine_session engine;
    // A stopped search is work still to finish: its answer comes first.
    for (auto line : {"position startpos", "go infinite", "stop", "isready"}) engine.send(line);
    auto const stopped = engine.output_until([](auto const& l) { return l == "readyok"; });
    ASSERT_GE(stopped.size(), 2u);
    EXPECT_TRUE(is_answer(stopped[stopped.size() - 2])) << stopped[stopped.size() - 2];

    // A new cache and a new game are done before "readyok"; the search after them answers.
    for (auto line : {"setoption name Hash value 256", "ucinewgame", "isready", "position startpos",
                      "go depth 2"})
        engine.send(line);
    auto const rest = engine.output_until(is_answer);
    ASSERT_TRUE(is_answer(rest.back())) << rest.back();
    EXPECT_EQ(rest[0], "info string trying to set option 'Hash' to '256'");
    EXPECT_EQ(rest[1], "readyok");

    // A search nobody stopped may run as long as the interface likes: "readyok" comes at once.
    engine.send("go infinite");
    auto const running = engine.sync();
    EXPECT_EQ(running.back(), "readyok");
    EXPECT_EQ(std::count_if(running.begin(), running.end(), is_answer), 0);
    engine.send("stop");
    EXPECT_TRUE(is_answer(engine.output_until(is_answer).back()));
}

// Thousands of commands in random order, written without waiting for any answer, with the
// number of search threads changing among them (1 to 8). Every "go" must get exactly one
// "bestmove", in order, legal in the position that "go" searched; every "isready" its
// "readyok". Under ThreadSanitizer this is the race test of the whole front end and of the
// parallel search.
TEST(ProtocolStop, RandomBurstsOfCommandsAreAnsweredInOrder) {
    std::mt19937 random(20261213);
    auto pick = [&random](std::size_t n) { return std::size_t(random() % n); };

    struct sent_go {
        std::string go;
        std::vector<std::string> legal; // empty: the side to move has no move ("0000")
        bool answered = true;           // false: a pondering search the interface abandoned
    };
    std::vector<sent_go> searches;
    // The pondering search that waits for "stop" or "ponderhit", if any: a new position, game or
    // "go" abandons it, and it goes unanswered.
    // (An index, none_open when there is none: GCC's -O3 takes an optional here for read
    // uninitialised.)
    constexpr std::size_t none_open = ~std::size_t(0);
    std::size_t open_ponder = none_open;
    auto const abandon_ponder = [&] {
        if (open_ponder != none_open) searches[open_ponder].answered = false;
        open_ponder = none_open;
    };
    std::size_t readies = 0;

    std::vector<std::string> const goes{"go depth 1",
                                        "go depth 3",
                                        "go nodes 500",
                                        "go nodes 3000",
                                        "go wtime 200 btime 200 winc 5 binc 5",
                                        "go movetime 20",
                                        "go infinite",
                                        "go ponder wtime 1000 btime 1000",
                                        "go depth 2 searchmoves a2a3 h7h6",
                                        "go mate 2 nodes 2000"};
    std::vector<std::string> played; // the moves of the current position, from the start
    bool mated = false;              // the current position is Fool's mate, White to move

    engine_session engine;
    engine.send("position startpos");
    std::vector<std::string> answers;
    std::size_t readyoks = 0;
    auto const take = [&](std::vector<std::string> const& out) {
        for (auto const& l : out) {
            if (is_answer(l)) answers.push_back(l.substr(9));
            if (l == "readyok") ++readyoks;
        }
    };

    int const bursts = 300;
    for (int burst = 0; burst < bursts; ++burst) {
        for (int command = 0; command < 10; ++command) {
            switch (pick(13)) {
            case 0:
            case 1:
            case 2:
            case 3: {
                auto const& go = goes[pick(goes.size())];
                auto legal = mated ? std::vector<std::string>{} : legal_after(played);
                // The search moves that are legal limit the answer; if none is, nothing does.
                if (go.find("searchmoves") != std::string::npos && !mated) {
                    std::vector<std::string> allowed;
                    for (auto m : {"a2a3", "h7h6"})
                        if (contains(legal, m)) allowed.push_back(m);
                    if (!allowed.empty()) legal = allowed;
                }
                abandon_ponder();
                searches.push_back({go, legal});
                if (go.find("ponder") != std::string::npos) open_ponder = searches.size() - 1;
                engine.send(go);
                break;
            }
            case 4:
            case 5:
                open_ponder = none_open;
                engine.send("stop");
                break;
            case 6:
                open_ponder = none_open;
                engine.send("ponderhit");
                break;
            case 7:
            case 8: {
                // A few random legal moves on from the start, or Fool's mate.
                mated = pick(8) == 0;
                played.clear();
                if (mated) {
                    played = {"f2f3", "e7e5", "g2g4", "d8h4"};
                } else {
                    auto const length = pick(7);
                    for (std::size_t i = 0; i < length; ++i) {
                        auto const legal = legal_after(played);
                        played.push_back(legal[pick(legal.size())]);
                    }
                }
                std::string line = "position startpos moves";
                for (auto const& m : played) line += " " + m;
                abandon_ponder();
                engine.send(line);
                break;
            }
            case 12: {
                // Helper threads come and go between searches, and search beside the main one.
                static constexpr int counts[] = {1, 2, 3, 4, 8};
                engine.send("setoption name Threads value " + std::to_string(counts[pick(5)]));
                break;
            }
            case 9:
                abandon_ponder();
                engine.send("ucinewgame");
                played.clear();
                mated = false;
                break;
            default:
                engine.send("isready");
                ++readies;
                break;
            }
        }
        // Read what has come so far, without waiting, so that the engine never blocks on a full
        // pipe while we write.
        take(engine.available(stream::output));
    }
    engine.send("stop");
    engine.send("isready");
    ++readies;
    // Everything is answered by then: the last readyok follows the last search's answer.
    auto const deadline = steady::now() + 120s;
    while (readyoks < readies && steady::now() < deadline)
        take(engine.output_until(
            [](auto const& l) { return l == "readyok"; },
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now())));
    EXPECT_EQ(readyoks, readies);
    std::erase_if(searches, [](sent_go const& s) { return !s.answered; });
    ASSERT_EQ(answers.size(), searches.size());
    for (std::size_t i = 0; i < searches.size(); ++i) {
        if (searches[i].legal.empty())
            EXPECT_EQ(answers[i], "0000") << i << ": " << searches[i].go;
        else
            EXPECT_TRUE(contains(searches[i].legal, answers[i]))
                << i << ": " << searches[i].go << " answered " << answers[i];
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}
