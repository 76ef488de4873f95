#include "uci/search_settings.h"

#include <string>

namespace varnel::uci {

std::istream& operator>>(std::istream& in, search_settings& settings) {
    std::string word;
    while (in >> word) {
        // The number is stored even when its extraction fails: the stream then leaves 0 in it.
        std::uint32_t number = 0;
        if (word == "wtime") {
            in >> number;
            settings.time_left[white] = std::chrono::milliseconds(number);
        } else if (word == "btime") {
            in >> number;
            settings.time_left[black] = std::chrono::milliseconds(number);
        } else if (word == "winc") {
            in >> number;
            settings.increment[white] = std::chrono::milliseconds(number);
        } else if (word == "binc") {
            in >> number;
            settings.increment[black] = std::chrono::milliseconds(number);
        } else if (word == "movestogo") {
            in >> number;
            settings.moves_to_go = number;
        } else if (word == "depth") {
            in >> number;
            settings.depth = number;
        } else {
            in.setstate(std::ios::failbit);
        }
    }
    return in;
}

} // namespace varnel::uci
