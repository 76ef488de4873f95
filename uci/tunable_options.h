#pragma once
// The tune build's options (search/search_parameters.h): one spin option per row of the search's
// table, named as the row ("option name futility_margin type spin default 140 min 60 max 250"),
// whose value every searching thread takes at the next search. A normal build has none, and its
// options are exactly those of uci/engine_options.h.
//
// spsa_lines gives the table as OpenBench's SPSA input, one row a line:
// "NAME, int, default, min, max, c_end, r_end".
#include "search/search_parameters.h"
#include "uci/option_table.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace varnel::uci {

// OpenBench's customary learning rate at the tune's end.
inline constexpr double spsa_r_end = 0.002;

inline std::vector<std::string> spsa_lines() {
    std::vector<std::string> lines;
    for (auto const& p : tunable_parameters) {
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, ", int, %d, %d, %d, %g, %g", p.value, p.min, p.max,
                      p.step, spsa_r_end);
        lines.push_back(std::string(p.name) + numbers);
    }
    return lines;
}

template <class Adapter>
struct tunable_options {
    static constexpr std::size_t count = tune_build ? tunable_parameters.size() : 0;

    // Row I's action: the engine's values change between searches, and each search hands them
    // to every thread (engine::morvath::search).
    template <std::size_t I>
    static void apply([[maybe_unused]] Adapter& a, [[maybe_unused]] option_setting const& value) {
#if MORVATH_TUNE
        a.engine_job([v = std::get<int>(value)](auto& engine, auto const&) {
            // The tests' stand-in engines have no search to tune.
            if constexpr (requires { engine.parameters; })
                engine.parameters.*parameter_members[I] = v;
        });
#endif
    }

    template <std::size_t... I>
    static std::array<option_row<Adapter>, count> make(std::index_sequence<I...>) {
        return {{option_row<Adapter>{
            {tunable_parameters[I].name,
             option_value<option_type::spin>{tunable_parameters[I].value, tunable_parameters[I].min,
                                             tunable_parameters[I].max}},
            &apply<I>}...}};
    }

    // `fixed` followed by this build's tunable options.
    template <std::size_t N>
    static std::array<option_row<Adapter>, N + count>
    after(std::array<option_row<Adapter>, N> const& fixed) {
        std::array<option_row<Adapter>, N + count> all;
        auto const tunables = make(std::make_index_sequence<count>{});
        for (std::size_t i = 0; i < N; ++i) all[i] = fixed[i];
        for (std::size_t i = 0; i < count; ++i) all[N + i] = tunables[i];
        return all;
    }
};

} // namespace varnel::uci
