// The starter set put in place: a folder without SPINWORD.DAT gets the
// starter puzzles, as the program's first start and the page's first visit
// give them.
#pragma once

#include <filesystem>

#include "data/expected.h"
#include "data/file_error.h"

namespace spin {

// What kept the starter set from being put in place, and at which step.
struct StarterSetFailure {
  enum class Step {
    OpeningStarter,  // the starter set could not be opened
    ReadingStarter,  // nor read
    OpeningFile,     // the folder's SPINWORD.DAT could not be opened to be made
    WritingFile,     // nor written (or, NotLasting, written but not made lasting)
  } step;
  FileError error;
};

// Puts the puzzles of the starter set `starter` in `folder` as its
// SPINWORD.DAT, unless something is called SPINWORD.DAT there already (an
// existing file, even an empty one, is the player's and stays). It is
// written as an import writes: whole or not at all, beside the place and
// renamed into it, never over a file another program made meanwhile. Two
// first starts at once: the one that finds the other filling the folder
// waits for it and uses what it put there. Returns whether it put them.
Expected<bool, StarterSetFailure> PutStarterSet(const std::filesystem::path& starter,
                                                const std::filesystem::path& folder);

}  // namespace spin
