// The round set-up: the places of the last round cleared, the round number,
// the free-spin markers, the letter panel, a puzzle not yet played, its
// category and its board of tiles, and from round 2 on the game totals.
#include <algorithm>

#include "program/program.h"
#include "program/steps.h"
#include "screens/game/board.h"
#include "screens/game/rules.h"
#include "screens/game/wheel.h"

namespace spin {

namespace {

// Character 177, the medium shade block, stands for a hidden letter.
constexpr char kHiddenTile = '\xB1';

std::string WithoutTrailingBlanks(std::string_view field) {
  const size_t end = field.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : field.substr(0, end + 1));
}

void DrawLetterPanel(Program& p) {
  Console& con = p.con;
  con.Locate(kPanelRow, 1);
  con.Print("Used Letters:");
  con.Print(std::string(46, ' '));  // the last round's consonants go
  con.Color(14);
  con.ForceCapsLock();
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    con.PrintAt(kPanelRow, PanelColumn(letter), std::string(1, letter));
}

// A record not yet played in this run. Once every record of the file has
// been played, a fresh round of all of them begins, whose first puzzle is
// not the one just played where the file has another.
int32_t ChoosePuzzle(Program& p) {
  GameState& g = p.game;
  const int32_t count = p.puzzleCount;
  int32_t justPlayed = 0;
  if (EveryPuzzlePlayed(g.usedPuzzles, count)) {
    if (count > 1 && !g.usedPuzzles.empty()) justPlayed = g.usedPuzzles.back();
    g.usedPuzzles.clear();
    g.nextUsedSlot = 1;
  }
  auto played = [&](int32_t n) {
    // The first draw of the run is taken as it comes.
    if (g.nextUsedSlot == 1) return n == justPlayed;
    return std::find(g.usedPuzzles.begin(), g.usedPuzzles.end(), n) != g.usedPuzzles.end();
  };
  int32_t n = 0;
  do {
    n = DrawnRecord(p.con.Rnd(), count);
  } while (played(n));
  g.usedPuzzles.push_back(n);
  ++g.nextUsedSlot;
  return n;
}

void DrawBoard(Program& p) {
  Console& con = p.con;
  GameState& g = p.game;
  const int categoryLength = static_cast<int>(g.categoryText.size());
  con.PrintAt(kCategoryRow, 40 - categoryLength / 2, g.categoryText);
  g.hiddenConsonants = 0;
  g.hiddenVowels = 0;
  const int length = static_cast<int>(g.puzzleText.size());
  con.Locate(kBoardRow, TileColumn(1, length));
  for (char c : g.puzzleText) {
    if (c == '\'' || c == '-' || c == '.' || c == '&') {
      con.Print(std::string{c, ' '});  // shown from the start
    } else if (c == ' ') {
      con.Print("  ");  // the gap between words
    } else {
      con.Print(std::string{kHiddenTile, ' '});
      ++(IsVowel(CapitalOf(c)) ? g.hiddenVowels : g.hiddenConsonants);
    }
  }
}

}  // namespace

Phase StepRoundSetup(Program& p) {
  Console& con = p.con;
  GameState& g = p.game;
  g.usedLetters.clear();
  ClearMessageBox(p, MessageBox::Right);
  for (int n = 1; n <= g.numberOfPlayers; ++n) g.players[n].roundScore = 0;
  // The fill spreads through the hub text's cells and stops at the hub's
  // green around them.
  p.gfx.Paint(kWheelCentreX, kWheelCentreY, 2, 2);
  con.Color(14);
  con.Locate(kHubRow, kHubColumn);
  con.PrintLine(" SPINWORD ");
  p.sound.Play("MF");  // from here on every tune holds the game up while it plays
  con.Locate(kHubRow, 63);
  con.Print(" Round ");
  con.PrintNumber(long{g.roundNumber});
  for (int n = 1; n <= 3; ++n) ShowFreeSpins(p, n);
  DrawLetterPanel(p);

  const PuzzleRecord record = p.puzzles.ReadPuzzle(ChoosePuzzle(p));
  g.categoryText = WithoutTrailingBlanks(record.Category());
  con.ForceCapsLock();
  g.puzzleText = WithoutTrailingBlanks(record.Puzzle());
  DrawBoard(p);

  if (g.roundNumber != 1) {
    // The totals stand until the first turn shows the round scores over them.
    for (int n = 1; n <= g.numberOfPlayers; ++n) {
      con.Locate(kAmountRow, AmountColumn(n));
      if (g.SoundOn()) con.Beep();
      con.Print(MoneyDollar8(g.players[n].gameTotal));
    }
  }
  return Phase::TurnStart;
}

}  // namespace spin
