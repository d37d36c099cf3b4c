// The names in the plugin folder and its timecycle folder, as the name notes need them: listed
// once, then kept up to date from the folder watch's notices, so a pass looks at no listing and a
// name noted once costs nothing again.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "host/host.h"

struct FolderNames {
    bool listed = false;
    // Plugin-relative paths of the files there ("Glowmender/x.xml", "Glowmender/timecycle/y.xml"),
    // by their lower-case form (Windows compares names so) to the case the folder spells them in.
    std::map<std::string, std::string> paths;
    // Of those, the ones a folder holds in several spellings that differ only in case (possible
    // where names have case, as under Proton), by their lower-case form: every spelling there,
    // in byte order. Which one the game reads follows from them (chooseSpelling).
    std::map<std::string, std::vector<std::string>> sameNamed;
    // The folders in the plugin folder ("timecycle", "originals"), lower-case.
    std::set<std::string> folders;
    // Of those, the ones that came since the notes last looked: the only ones they look at.
    std::vector<std::string> fresh;
    // How many times the folders were listed: after a listing, any name may have come or gone.
    std::uint64_t listings = 0;
    // The paths whose file came, went or changed its spelling since the panel last took them, so
    // it judges those alone; kept only once it takes them (keepsChanged), and cleared by each
    // listing, which changes everything.
    bool keepsChanged = false;
    std::vector<std::string> changed;
};

// Lists both folders anew: every name there is fresh. At start, and whenever a notice was lost.
void listFolderNames(FolderNames& names, const FolderAccess& folder);

// A notice for one name (a plugin-relative path): whether a file of that name is there now. A name
// that the folder holds, or held, in another spelling is looked up in the folder's listing: a look
// for one spelling finds any of them.
void noticeName(FolderNames& names, const FolderAccess& folder, const std::string& path);

// Every spelling of the plugin-relative path that the folder holds when it holds several; empty
// when it holds one or none.
std::span<const std::string> sameNamedOf(const FolderNames& names, const std::string& path);

// Whether a file of that plugin-relative path is there, as far as the names know.
bool namePresent(const FolderNames& names, const std::string& path);

// The names while the folder watch follows the folders they come from, as a pass may trust them:
// a file they lack in a followed folder is surely not there, and the pass does not look for it
// (under Wine a look for a name that is not there reads the whole folder, however many names it
// holds). A folder not followed now (not there yet, its watch lost) is looked at as ever; a path
// in another folder of the plugin folder ("Glowmender/originals/...") is surely not there when
// the plugin folder is followed and holds no folder of that name.
struct FollowedNames {
    const FolderNames* names = nullptr;
    bool folder = false;    // "Glowmender"
    bool timecycle = false; // "Glowmender/timecycle"
};

// Whether the plugin-relative path is surely not there, by names that follow its folder.
bool surelyAbsent(const FollowedNames& followed, const char* path);
