// The program's entry points and states. Each phase has a step function that
// does its work and returns the next phase; nothing nests.
#pragma once

#include <optional>
#include <string_view>

namespace spin {

#define SPINWORD_PHASES(X)                                                                        \
  X(ProgramStart)                                                                                 \
  X(InstructionsPrompt)                                                                           \
  X(EditorPrompt) X(PlayersPrompt) X(GameStart) X(RoundSetup) X(TurnStart) X(TurnContinue)        \
      X(AwaitCommand) X(LetterPrompt) X(TimeUp) X(LoseTurn) X(FreeSpinOffer) X(NextPlayer)        \
          X(WinRound) X(GameEnd) X(NewGame) X(ProgramExit) X(RunEditor) X(EditorMainMenu)         \
              X(AddPuzzle) X(EditMenu) X(FindPuzzle) X(LocatePuzzle) X(EditScreen) X(ViewPuzzles) \
                  X(ViewPage) X(DeletePuzzle) X(ConfirmDeletion) X(EditorQuit) X(End)

enum class Phase {
#define SPINWORD_PHASE_ENUM(name) name,
  SPINWORD_PHASES(SPINWORD_PHASE_ENUM)
#undef SPINWORD_PHASE_ENUM
};

const char* PhaseName(Phase phase);
std::optional<Phase> PhaseFromName(std::string_view name);

}  // namespace spin
