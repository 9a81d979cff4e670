// The program's entry points and states. Each phase has a step function that
// does its work and returns the next phase; nothing nests.
#pragma once

#include <optional>
#include <string_view>

namespace spin {

// clang-format off
#define SPINWORD_PHASES(X) \
  /* start-up and the title questions */ \
  X(ProgramStart)       \
  X(InstructionsPrompt) \
  X(EditorPrompt)       \
  X(PlayersPrompt)      \
  /* a game: its start, rounds and turns, the commands, its end */ \
  X(GameStart)          \
  X(RoundSetup)         \
  X(TurnStart)          \
  X(TurnContinue)       \
  X(AwaitCommand)       \
  X(SpinCommand)        \
  X(NoMoreConsonants)   \
  X(BuyVowelCommand)    \
  X(LetterPrompt)       \
  X(TimeUp)             \
  X(LoseTurn)           \
  X(FreeSpinOffer)      \
  X(NextPlayer)         \
  X(GuessCommand)       \
  X(WrongGuess)         \
  X(WinRound)           \
  X(QuitCommand)        \
  X(GameEnd)            \
  X(NewGame)            \
  X(ProgramExit)        \
  /* the puzzle editor */ \
  X(RunEditor)          \
  X(EditorMainMenu)     \
  X(AddPuzzle)          \
  X(EditMenu)           \
  X(FindPuzzle)         \
  X(LocatePuzzle)       \
  X(EditScreen)         \
  X(ViewPuzzles)        \
  X(ViewPage)           \
  X(DeletePuzzle)       \
  X(ConfirmDeletion)    \
  X(EditorQuit)         \
  /* the program has ended */ \
  X(End)
// clang-format on

enum class Phase {
#define SPINWORD_PHASE_ENUM(name) name,
  SPINWORD_PHASES(SPINWORD_PHASE_ENUM)
#undef SPINWORD_PHASE_ENUM
};

const char* PhaseName(Phase phase);
std::optional<Phase> PhaseFromName(std::string_view name);

}  // namespace spin
