// Placeholder until the game image lands: no signatures, no switches.
#include "gameimage.h"

bool prepareGameImage(const std::vector<Switch>& switches, std::string& error) {
    if (!switches.empty()) {
        error = "unknown switch " + switches.front().name;
        return false;
    }
    return true;
}

void setLoaderActions(const std::vector<LoaderAction>&) {}
void runLoaderActions(const char*) {}
