// Program start and the title screen with its first two questions.
#include "shell/title_screen.h"

#include "shell/instructions.h"
#include "shell/program.h"
#include "shell/steps.h"

namespace spin {

namespace {

// The viewer's navigation keys, each an exact shift pattern: Caps Lock on,
// 0x80 for the grey cursor block. Keypad Up and Down are the predefined
// traps 11 and 14.
struct TrapKey {
  int event;
  uint8_t pattern;
  uint8_t scanCode;
};
constexpr TrapKey kTrapKeys[] = {
    {15, 0xC0, 0x48},  // Up, grey block
    {16, 0xC0, 0x50},  // Down, grey block
    {17, 0xC0, 0x49},  // Page Up, grey block
    {18, 0xC0, 0x51},  // Page Down, grey block
    {19, 0x40, 0x49},  // Page Up, keypad
    {20, 0x40, 0x51},  // Page Down, keypad
    {21, 0xC0, 0x47},  // Home, grey block
    {22, 0x40, 0x47},  // Home, keypad
    {23, 0xC0, 0x4F},  // End, grey block
    {24, 0x40, 0x4F},  // End, keypad
};

}  // namespace

void ShowTitleScreen(Program& p, const char* question) {
  Console& con = p.con;
  con.Cls();
  con.Locate(2, 1, true);
  con.PrintLine("SPINWORD V.1.70");
  con.PrintLine("for IBM PC/XT/AT and Compatibles ");
  con.PrintLine();
  con.Locate(8, 1);
  con.Print(question);
}

Phase StepProgramStart(Program& p) {
  Console& con = p.con;
  for (const TrapKey& t : kTrapKeys) con.DefineTrap(t.event, t.pattern, t.scanCode);
  con.SetShiftState(0);  // every toggle off
  con.HideFunctionKeyLine();
  p.game.soundFlag = 1;
  con.SetScreenMode(ScreenMode::Text);
  con.Color(7, 1);
  con.Cls();
  // The title lines are drawn again, unchanged, by the first question.
  p.game.savedShiftFlags = con.ShiftState();
  con.ForceCapsLock();  // letters arrive as capitals unless Shift is held
  return Phase::InstructionsPrompt;
}

Phase StepInstructionsPrompt(Program& p) {
  ShowTitleScreen(p, "Do you want instructions (Y/N) ?");
  for (;;) {
    const KeyOrPhase wait = p.AwaitKey();
    if (wait.next) return *wait.next;
    const std::string& k = wait.key;
    if (k == "N") return Phase::EditorPrompt;
    if (k == "Y") {
      p.con.PrintLine("Y");
      ShowInstructions(p);
      return Phase::EditorPrompt;
    }
  }
}

Phase StepEditorPrompt(Program& p) {
  ShowTitleScreen(p, "Do you want to edit the puzzles ?");
  for (;;) {
    const KeyOrPhase wait = p.AwaitKey();
    if (wait.next) return *wait.next;
    const std::string& k = wait.key;
    if (k == "N") return Phase::PlayersPrompt;
    if (k == "Y") {
      p.con.PrintLine("Y");
      return Phase::RunEditor;
    }
  }
}

}  // namespace spin
