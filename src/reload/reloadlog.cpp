#include "reload/reloadlog.h"

#include <cstdio>

namespace {

std::string milliseconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value < 0 ? 0.0 : value);
    return text;
}

} // namespace

bool isFailedOutcome(LoggedOutcome outcome) {
    return outcome != LoggedOutcome::ok;
}

std::string reloadLogEntry(const char* cause, const char* name, LoggedOutcome outcome,
                           double elapsed, TextPosition position) {
    std::string entry = std::string("Reload (") + cause + "): " + name;
    switch (outcome) {
    case LoggedOutcome::ok:
        entry += " ok, " + milliseconds(elapsed) + " ms";
        break;
    case LoggedOutcome::failed:
        entry += " failed, " + milliseconds(elapsed) + " ms";
        break;
    case LoggedOutcome::notValidXml:
        entry += " not valid XML (line " + std::to_string(position.line) + ", column " +
                 std::to_string(position.column) + ")";
        break;
    case LoggedOutcome::tooLarge:
        entry += std::string(" too large to check (over ") + xmlCheckSizeLimitText + ")";
        break;
    case LoggedOutcome::unreadable:
        entry += " in use or unreadable";
        break;
    case LoggedOutcome::noWeatherEntry:
        entry += " not reloaded: no weather entry";
        break;
    }
    return entry + "\n";
}

std::string reloadLogClosing(const char* cause, unsigned steps, unsigned failed, double elapsed) {
    return std::string("Reload (") + cause + ") done: " + std::to_string(steps) + " steps, " +
           std::to_string(failed) + " failed, " + milliseconds(elapsed) + " ms\n";
}
