#include "game/edition.h"

#include "text/names.h"

bool isEnhancedEdition(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return sameName(slash == std::string_view::npos ? path : path.substr(slash + 1),
                    "GTA5_Enhanced.exe");
}
