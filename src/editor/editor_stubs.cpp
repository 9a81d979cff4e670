// Editor screens not built yet: each ends the program.
#include "shell/program.h"
#include "shell/steps.h"

namespace spin {
// Each step leaves its unnamed Program argument untouched and returns Phase::End, the value the
// --help list of phases stops before, so that list never shows it.
Phase StepRunEditor(Program&) { return Phase::End; }
Phase StepEditorMainMenu(Program&) { return Phase::End; }
Phase StepAddPuzzle(Program&) { return Phase::End; }
Phase StepEditMenu(Program&) { return Phase::End; }
Phase StepFindPuzzle(Program&) { return Phase::End; }
Phase StepLocatePuzzle(Program&) { return Phase::End; }
Phase StepEditScreen(Program&) { return Phase::End; }
Phase StepViewPuzzles(Program&) { return Phase::End; }
Phase StepViewPage(Program&) { return Phase::End; }
// This applies to deletion too: reaching this step removes no puzzle from the file.
Phase StepDeletePuzzle(Program&) { return Phase::End; }
Phase StepConfirmDeletion(Program&) { return Phase::End; }
Phase StepEditorQuit(Program&) { return Phase::End; }
}  // namespace spin
