#include "screens/game/call_letter.h"

#include <algorithm>

#include "program/program.h"
#include "screens/game/board.h"
#include "screens/game/rules.h"
#include "screens/game/tunes.h"

namespace spin {

std::optional<Phase> CallLetter(Program& p, char key) {
  Console& con = p.con;
  GameState& g = p.game;
  const char k = CapitalOf(key);
  const LetterVerdict verdict = CheckLetter(k, g.landedValue, g.callMode, g.usedLetters);
  if (verdict == LetterVerdict::BuyVowels) {
    p.sound.Play(kBuzzTune);  // also with the sound off
    con.PrintAt(kMessageRow, 1, "You must BUY vowels!!!");
    con.Pause(kNoticeSeconds);
    ClearMessageBox(p, MessageBox::Left);
    return Phase::LetterPrompt;  // a fresh 15 seconds
  }
  // The countdown goes; an ignored key brings it back at the prompt's next pass.
  con.PrintAt(kCountdownRow, kCountdownColumn, "   ");
  con.NewLine();
  if (verdict == LetterVerdict::Ignore) return std::nullopt;
  if (verdict == LetterVerdict::Repeated) return Phase::LoseTurn;

  con.Color(15);
  con.PrintAt(kPanelRow, PanelColumn(k), std::string(1, k));
  con.Color(14);
  ClearMessageBox(p, MessageBox::Left);
  g.usedLetters += k;
  if (std::none_of(g.puzzleText.begin(), g.puzzleText.end(),
                   [k](char c) { return CallReveals(k, c); }))
    return Phase::LoseTurn;

  const int length = static_cast<int>(g.puzzleText.size());
  Player& player = g.Current();
  for (int position = 1; position <= length; ++position) {
    const char shown = g.puzzleText[position - 1];  // as stored, a small letter too
    if (!CallReveals(k, shown)) continue;
    if (g.callMode != -1) {
      player.roundScore += static_cast<float>(g.landedValue);  // per occurrence
      --g.hiddenConsonants;
    }
    if (g.callMode != 0) --g.hiddenVowels;
    con.PrintAt(kBoardRow, TileColumn(position, length), std::string(1, shown));
    con.NewLine();
    if (g.SoundOn()) p.sound.Play(kDingTune);
  }
  if (g.hiddenConsonants > 0 || g.callMode != 0) return Phase::TurnContinue;
  return Phase::NoMoreConsonants;  // the last hidden consonant has just shown
}

}  // namespace spin
