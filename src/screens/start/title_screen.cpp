// Program start and the title screen with its first two questions.
#include "screens/start/title_screen.h"

#include "program/program.h"
#include "program/steps.h"
#include "program/version.h"
#include "program/yes_no.h"
#include "screens/rules/instructions.h"

namespace spin {

namespace {

// The viewer's navigation keys, each an exact shift pattern: Caps Lock on,
// as the program keeps it, and for the grey cursor block the extended-key
// mark. Keypad Up and Down are the predefined traps 11 and 14.
struct TrapKey {
  int event;
  uint8_t pattern;
  uint8_t scanCode;
};
constexpr uint8_t kKeypad = shiftbit::kCapsLock;
constexpr uint8_t kGrey = shiftbit::kCapsLock | shiftbit::kGreyBlock;
constexpr TrapKey kTrapKeys[] = {
    {15, kGrey, scan::kUp},      // Up, grey block
    {16, kGrey, scan::kDown},    // Down, grey block
    {17, kGrey, scan::kPgUp},    // Page Up, grey block
    {18, kGrey, scan::kPgDn},    // Page Down, grey block
    {19, kKeypad, scan::kPgUp},  // Page Up, keypad
    {20, kKeypad, scan::kPgDn},  // Page Down, keypad
    {21, kGrey, scan::kHome},    // Home, grey block
    {22, kKeypad, scan::kHome},  // Home, keypad
    {23, kGrey, scan::kEnd},     // End, grey block
    {24, kKeypad, scan::kEnd},   // End, keypad
};

}  // namespace

void ShowTitleScreen(Program& p, const char* question) {
  Console& con = p.con;
  con.Cls();
  con.Locate(2, 1, true);
  con.PrintLine(TitleWithVersion());
  con.PrintLine("for IBM PC/XT/AT and Compatibles ");
  con.PrintLine();
  con.Locate(8, 1);
  con.Print(question);
}

Phase StepProgramStart(Program& p) {
  Console& con = p.con;
  for (const TrapKey& t : kTrapKeys) con.DefineTrap(t.event, t.pattern, t.scanCode);
  con.SetShiftState(0);  // every toggle off
  // The screen has no function-key line to hide: its 25th row is the program's.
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
  const YesNoAnswer answer = AwaitYesNo(p, YesNoLetters::Capitals);
  if (answer.next) return *answer.next;
  if (answer.yes) {
    p.con.PrintLine("Y");
    ShowInstructions(p);
  }
  return Phase::EditorPrompt;
}

Phase StepEditorPrompt(Program& p) {
  ShowTitleScreen(p, "Do you want to edit the puzzles ?");
  const YesNoAnswer answer = AwaitYesNo(p, YesNoLetters::Capitals);
  if (answer.next) return *answer.next;
  if (!answer.yes) return Phase::PlayersPrompt;
  p.con.PrintLine("Y");
  return Phase::RunEditor;
}

}  // namespace spin
