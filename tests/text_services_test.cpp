// The printed forms of numbers, line input's rules and the print wrapping rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontends/headless/dumps.h"
#include "frontends/headless/headless_host.h"
#include "machine/console.h"

namespace spin {
namespace {

TEST(NumberForms, OrdinaryForm) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {500, " 500 "},         {0, " 0 "},         {-250, "-250 "},
      {1234567, " 1234567 "}, {0.5f, " .5 "},     {12345678, " 1.234568E+07 "},
      {1e7f, " 1E+07 "},      {-1.25f, "-1.25 "},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
  EXPECT_EQ(NumberText(2L), " 2 ");
  EXPECT_EQ(DecimalText(84L), " 84");
  EXPECT_EQ(DecimalText(12.0f), " 12");
}

TEST(NumberForms, MoneyFormats) {
  struct Case {
    float value;
    const char* dollar8;
    const char* hub10;
  } cases[] = {
      {0, "      $0", "  $    0  "},          {750, "    $750", "  $  750  "},
      {100, "    $100", "  $  100  "},        {5000, "   $5000", "  $ 5000  "},
      {1234567, "$1234567", "  $%1234567  "}, {12345678, "%$12345678", "  $%12345678  "},
      {249.5f, "    $250", "  $  250  "},  // rounded to whole dollars
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MoneyDollar8(c.value), c.dollar8) << c.value;
    EXPECT_EQ(MoneyHub10(c.value), c.hub10) << c.value;
  }
}

TEST(LineInput, TextRules) {
  struct Case {
    const char* line;
    bool ok;
    const char* text;
  } cases[] = {
      {"  BOB  ", true, "BOB"},
      {"", true, ""},
      {"BOB, JR", false, ""},
      {"\"BOB, JR\"", true, "BOB, JR"},
      {"  \" SPACED \"  ", true, " SPACED "},
      {"\"OPEN QUOTE", true, "OPEN QUOTE"},
      {"\"A\"B", false, ""},
      {"TRAILING,", false, ""},
  };
  for (const Case& c : cases) {
    TextField f = ParseInputText(c.line);
    EXPECT_EQ(f.ok, c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(f.text, c.text) << c.line;
    }
  }
}

TEST(LineInput, NumberRules) {
  struct Case {
    const char* line;
    NumberField::Status status;
    int value;
  } cases[] = {
      {"", NumberField::Ok, 0},
      {"  12 ", NumberField::Ok, 12},
      {"-5", NumberField::Ok, -5},
      {"+7", NumberField::Ok, 7},
      {"2.5", NumberField::Ok, 2},
      {"3.5", NumberField::Ok, 4},
      {"1E2", NumberField::Ok, 100},
      {"32767", NumberField::Ok, 32767},
      {"-32768", NumberField::Ok, -32768},
      {"32768", NumberField::Overflow, 0},
      {"-40000", NumberField::Overflow, 0},
      {"12X", NumberField::Redo, 0},
      {"ABC", NumberField::Redo, 0},
      {"1,2", NumberField::Redo, 0},
      {".", NumberField::Redo, 0},
      {"\"5\"", NumberField::Redo, 0},  // a quoted field is a text
      {"  \"12\"  ", NumberField::Redo, 0},
      {"\"\"", NumberField::Redo, 0},
  };
  for (const Case& c : cases) {
    NumberField f = ParseInputNumber(c.line);
    EXPECT_EQ(f.status, c.status) << c.line;
    if (c.status == NumberField::Ok) {
      EXPECT_EQ(f.value, c.value) << c.line;
    }
  }
}

class PrintTest : public ::testing::Test {
 protected:
  PrintTest() : host_(KeyScript{}, 43200, 100), con_(machine_, host_) {
    con_.SetScreenMode(ScreenMode::Text);
  }
  std::string Row(int r) {
    std::string line;
    for (int c = 1; c <= kColumns; ++c) line += static_cast<char>(machine_.screen.Cell(r, c).ch);
    return line.substr(0, line.find_last_not_of(' ') + 1);
  }
  Machine machine_;
  HeadlessHost host_;
  Console con_;
};

TEST_F(PrintTest, AnItemThatDoesNotFitStartsOnTheNextRow) {
  con_.Locate(1, 75);
  con_.Print("ABCDEFGH");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "ABCDEFGH");
  EXPECT_EQ(machine_.screen.cursorCol, 9);
}

TEST_F(PrintTest, AnItemLongerThanARowRunsOn) {
  con_.Locate(3, 1);
  con_.Print(std::string(85, 'X'));
  EXPECT_EQ(Row(3), std::string(80, 'X'));
  EXPECT_EQ(Row(4), "XXXXX");
}

TEST_F(PrintTest, AMessageIsBrokenBetweenWordsNotInsideOne) {
  // A reason of 95 characters from column 5, as the editor shows one.
  const std::string reason =
      "SPINWORD.DAT could not be opened: SPINWORD.DAT is a symbolic link to a file that does "
      "not exist.";
  con_.Locate(12, 5);
  con_.PrintWords(reason, 5);
  EXPECT_EQ(Row(12),
            "    SPINWORD.DAT could not be opened: SPINWORD.DAT is a symbolic link to a file");
  EXPECT_EQ(Row(13), "    that does not exist.");
  // A word wider than a row is still cut, on a row of its own.
  con_.Locate(15, 1);
  con_.PrintWords("A " + std::string(85, 'W') + " B");
  EXPECT_EQ(Row(15), "A");
  EXPECT_EQ(Row(16), std::string(80, 'W'));
  EXPECT_EQ(Row(17), "WWWWW B");

  EXPECT_EQ(WrapWords("ONE TWO THREE", 7, 5), (std::vector<std::string>{"ONE TWO", "THREE"}));
  EXPECT_EQ(WrapWords("", 80, 80), std::vector<std::string>{""});
}

TEST_F(PrintTest, FillingTheLastColumnDoesNotAddAnEmptyLine) {
  con_.Locate(5, 1);
  con_.Print(std::string(80, 'A'));
  con_.PrintLine("");
  con_.Print("B");
  EXPECT_EQ(Row(6), "B");
}

TEST_F(PrintTest, ALineEndOnTheLastRowScrolls) {
  con_.Locate(1, 1);
  con_.Print("TOP");
  con_.Locate(25, 1);
  con_.PrintLine("BOTTOM");
  EXPECT_EQ(Row(24), "BOTTOM");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(machine_.screen.cursorRow, 25);
}

TEST_F(PrintTest, GraphicsTextReadsBackFromTheGlyphs) {
  con_.SetScreenMode(ScreenMode::Graphics);
  con_.Color(14);
  con_.Locate(14, 36);
  con_.Print(" SPINWORD ");
  con_.Locate(26, 30);
  con_.Print("\xB1 \xB1 A");
  std::string text = ScreenText(machine_.screen);
  EXPECT_NE(text.find("                                    SPINWORD\n"), std::string::npos);
  EXPECT_NE(text.find("\u2592 \u2592 A\n"), std::string::npos);
  // Every glyph is drawn on attribute 0 in the foreground colour.
  EXPECT_EQ(machine_.screen.Pixel(35 * 8, 13 * 16), 0);
}

// Line input typed at a prompt on a given row, the cursor's place while the
// line is edited and after Enter.
TEST(LineInput, TheCursorFollowsALineThatEndsInTheLastColumn) {
  // The prompt and "? " take 29 columns, as the players' name question does.
  const std::string prompt(27, 'P');
  struct Case {
    int row;
    int typed;   // characters typed
    bool enter;  // then Enter and a print
    int cursorRow, cursorCol;
    int promptRow;  // where the prompt is then (the screen may have scrolled)
    int nextRow;    // the row the print after Enter went to, or 0
  } cases[] = {
      {11, 50, false, 11, 80, 11, 0},
      {11, 51, false, 12, 1, 11, 0},  // the next character starts the next row
      {11, 51, true, 12, 5, 11, 12},  // no empty row after a full line
      {11, 52, true, 13, 5, 11, 13},
      {11, 131, true, 13, 5, 11, 13},  // two full rows
      {25, 50, false, 25, 80, 25, 0},
      // On the bottom row a full line scrolls the row of the next character in.
      {25, 51, false, 25, 1, 24, 0},
      {25, 51, true, 25, 5, 24, 25},
      {25, 52, true, 25, 5, 23, 25},
      {24, 51, true, 25, 5, 24, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + ", " + std::to_string(c.typed) + " typed" +
                 (c.enter ? " and Enter" : ""));
    std::string script = "\"" + std::string(c.typed, 'N') + "\"" + (c.enter ? " <Enter>" : "");
    Machine machine;
    HeadlessHost host(std::get<KeyScript>(ParseKeyScript(script)), 43200, 100);
    Console con(machine, host);
    con.SetScreenMode(ScreenMode::Text);
    con.ForceCapsLock();
    con.Locate(c.row, 1);
    std::string line;
    try {
      line = con.LineInputText(prompt);
      con.Print("NEXT");
    } catch (const RunEnded&) {
      // The script is used up while the line is still being edited.
    }
    const Screen& s = machine.screen;
    EXPECT_EQ(s.cursorRow, c.cursorRow);
    EXPECT_EQ(s.cursorCol, c.cursorCol);
    auto row = [&](int r) {
      std::string text;
      for (int col = 1; col <= kColumns; ++col) text += static_cast<char>(s.Cell(r, col).ch);
      return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(row(c.promptRow).substr(0, 29), prompt + "? ");
    if (c.nextRow) {
      EXPECT_EQ(line, std::string(c.typed, 'N'));
      EXPECT_EQ(row(c.nextRow).substr(0, 4), "NEXT");
      EXPECT_NE(row(c.nextRow - 1), "");  // the line's last row, right above
    }
  }
}

}  // namespace
}  // namespace spin
