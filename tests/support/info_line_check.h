#pragma once
// Checks of the search's "info" line, word by word, shared by the driver tests and the sessions.
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::testing {

// The words of a line split at every single space, so that a doubled space shows as an empty word.
inline std::vector<std::string> words_of(std::string const& line) {
    std::vector<std::string> words(1);
    for (char c : line) {
        if (c == ' ')
            words.emplace_back();
        else
            words.back() += c;
    }
    return words;
}

inline bool is_number(std::string const& w, bool may_be_negative = false) {
    std::size_t i = may_be_negative && w.size() > 1 && w[0] == '-' ? 1 : 0;
    if (i == w.size() || (w[i] == '0' && w.size() > i + 1)) return false;
    for (; i < w.size(); ++i)
        if (w[i] < '0' || w[i] > '9') return false;
    return true;
}

inline bool is_move_text(std::string const& w) {
    return (w.size() == 4 ||
            (w.size() == 5 && std::string("nbrq").find(w[4]) != std::string::npos)) &&
           w[0] >= 'a' && w[0] <= 'h' && w[1] >= '1' && w[1] <= '8' && w[2] >= 'a' && w[2] <= 'h' &&
           w[3] >= '1' && w[3] <= '8';
}

// "info depth D seldepth S score cp|mate V nodes N nps K hashfull H time T pv M...", byte for
// byte, with the per-mille H at most 1000 and the principal variation last.
inline bool is_info_line(std::string const& line) {
    auto const w = words_of(line);
    if (w.size() < 17) return false;
    bool ok = w[0] == "info" && w[1] == "depth" && is_number(w[2]) && w[3] == "seldepth" &&
              is_number(w[4]) && w[5] == "score" && (w[6] == "cp" || w[6] == "mate") &&
              is_number(w[7], true) && w[8] == "nodes" && is_number(w[9]) && w[10] == "nps" &&
              is_number(w[11]) && w[12] == "hashfull" && is_number(w[13]) &&
              std::stoi(w[13]) <= 1000 && w[14] == "time" && is_number(w[15]) && w[16] == "pv";
    for (std::size_t i = 17; ok && i < w.size(); ++i) ok = is_move_text(w[i]);
    return ok;
}

// The word after `name` in the line, or nothing.
inline std::string field(std::string const& line, std::string const& name) {
    auto const w = words_of(line);
    for (std::size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == name) return w[i + 1];
    return "";
}

inline std::uint64_t nodes_of(std::string const& line) { return std::stoull(field(line, "nodes")); }

// The search's "info depth" lines among all it wrote.
inline std::vector<std::string> info_lines(std::vector<std::string> const& all) {
    std::vector<std::string> out;
    for (auto const& l : all)
        if (l.starts_with("info depth ")) out.push_back(l);
    return out;
}

// The lines without their clock readings (nodes per second and time), which differ run to run.
inline std::vector<std::string> without_clock_readings(std::vector<std::string> all) {
    for (auto& l : all) {
        if (auto const at = l.find(" nps "); at != std::string::npos)
            l.erase(at, l.find(" hashfull") - at);
        if (auto const at = l.find(" time "); at != std::string::npos)
            l.erase(at, l.find(" pv") - at);
    }
    return all;
}

} // namespace varnel::testing
