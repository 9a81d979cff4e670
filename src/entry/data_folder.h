// The data folder of a run given no --dir. An installed program keeps the
// player's puzzles and top ten in $XDG_DATA_HOME/spinword (by default
// ~/.local/share/spinword), filled with the starter set the first time; a
// start from a folder that holds SPINWORD.DAT plays there, and a program run
// from anywhere else (a build folder) uses the current folder.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

namespace spin {

// The starter set an installed program brings: SPINWORD.DAT in the
// package's data folder, found from the program's own place. Nothing when
// the program does not run from an installed place.
std::optional<std::filesystem::path> InstalledStarterSet();

// The player's data folder: $XDG_DATA_HOME/spinword, where XDG_DATA_HOME is
// an absolute path; otherwise ~/.local/share/spinword. Nothing when there is
// no home folder to be found.
std::optional<std::filesystem::path> PlayersDataFolder();

// The player's own data folder, made when missing and filled with the
// starter set `starter` when it holds no SPINWORD.DAT (an existing one is
// never written over), saying so on `err`. A folder another user owns, or
// others may write, is refused, as ssh refuses such a folder of its own.
// Returns the folder, or nothing after saying on `err` why there is none.
std::optional<std::filesystem::path> OwnDataFolder(const std::filesystem::path& starter,
                                                   std::ostream& err);

// Chooses the folder for a run given no --dir: with `starterSet` (a script's
// --starter-set) the player's own folder filled from it; otherwise as the
// top of this file says, the player's own folder filled from the installed
// starter set.
std::optional<std::filesystem::path> DefaultDataFolder(
    std::ostream& err, const std::optional<std::filesystem::path>& starterSet = std::nullopt);

}  // namespace spin
