// Until the protocol front end is in place: read lines until "quit" or the end of input.
#include <iostream>
#include <sstream>
#include <string>

int main() {
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "quit") break;
        std::cerr << "info string Unknown command '" << command << "' ;_;\n";
    }
    return 0;
}
