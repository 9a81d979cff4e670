// The top-ten screen at the end of every game.
#pragma once

namespace spin {

struct Program;

// Enters the game's winner into the champions list and shows the top ten.
// Leaves the text colour 14; a list that could not be saved is said so in
// one line under it.
void RecordChampion(Program& program);

}  // namespace spin
