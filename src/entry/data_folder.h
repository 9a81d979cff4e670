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

// Chooses the folder for a run given no --dir and, for the player's own
// folder, makes it and puts the starter set there when it holds no
// SPINWORD.DAT (an existing one is never written over), saying so on `err`.
// Returns the folder, or nothing after saying on `err` why there is none.
std::optional<std::filesystem::path> DefaultDataFolder(std::ostream& err);

}  // namespace spin
