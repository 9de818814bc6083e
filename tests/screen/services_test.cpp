// Console services: timed waits on the tick count, the message line, the
// continue prompt, the key conventions, and the BASIC-like print position.
#include <gtest/gtest.h>

#include "platform/console/scripted_console.h"
#include "screen/keyboard.h"
#include "screen/services.h"

namespace vq {
namespace {

TEST(WaitSecondsTest, WaitsWholeSecondsInTicksAlsoAcrossMidnight) {
  const struct {
    int seconds;
    std::uint32_t start;
    std::uint64_t ticks;
  } cases[] = {
      {0, 100, 0}, {2, 100, 36}, {4, 100, 72}, {5, 100, 91}, {5, Clock::kTicksPerDay - 10, 91},
  };
  for (const auto& c : cases) {
    ScriptedConsole console;
    console.fakeClock().SetTicks(c.start);
    WaitSeconds(console, c.seconds);
    EXPECT_EQ(console.fakeClock().Elapsed(), c.ticks) << c.seconds << " s from tick " << c.start;
  }
}

TEST(MessageLineTest, ClearLeavesLightGreyOnBlackAndNormalColoursForPrinting) {
  ScriptedConsole console;
  const Video colour{1, 4, false};
  console.SetColour(15, 4);
  console.Locate(25, 1);
  console.Print("Btrieve Status 18");
  ClearMessageLine(console, colour);
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(console.At(25, col), (Cell{' ', 0x07}));
  EXPECT_EQ(console.Attribute(), 0x1F);
  EXPECT_EQ(console.Frames().size(), 0u) << "no scroll, no wait";
}

TEST(ContinuePromptTest, ShowsPromptWaitsAndReportsF1OrCtrlR) {
  const struct {
    Key key;
    bool exit;
  } cases[] = {{keys::Char('x'), false}, {keys::kEnter, false}, {keys::Function(1), true},
               {keys::Ctrl('R'), true}, {keys::Function(2), false}};
  for (const auto& c : cases) {
    ScriptedConsole console;
    console.Press(c.key);
    EXPECT_EQ(ContinueOrExitPrompt(console, Video{1, 4, false}), c.exit);
    const ScreenCells& prompt = console.Frames().back();
    EXPECT_NE(prompt.Row(25).find(" HIT <ANY KEY> TO CONTINUE "), std::string::npos);
    EXPECT_EQ(prompt.At(25, 29).attr, 0x1F);
    EXPECT_EQ(prompt.At(25, 68).attr, 0x0C);
    EXPECT_EQ(console.Row(25).substr(0, 79), std::string(79, ' '));
    EXPECT_EQ(console.Attribute(), 0x1F);
  }
  ScriptedConsole mono;
  mono.Type("q");
  ContinueOrExitPrompt(mono, Video{0, 0, true});
  EXPECT_EQ(mono.Frames().back().At(25, 68).attr, 0x07);
}

TEST(KeyboardTest, FunctionKeysDeliverTheirCodesAndBreakIsTrapped) {
  ScriptedConsole console;
  const Video video;
  for (int n = 1; n <= 10; ++n) console.Press(keys::Function(n));
  console.Press(keys::kBreak).Press(keys::Extended(scan::kDel)).Type("a");
  const std::uint8_t expected[] = {18, 19, 5, 16, 6, 17, 15, 24, 25, 20};
  for (const std::uint8_t code : expected) EXPECT_EQ(WaitKey(console, video).code, code);
  const KeyPress del = WaitKey(console, video);
  EXPECT_EQ(del.code, 0);
  EXPECT_EQ(del.scan, scan::kDel);
  const KeyPress a = WaitKey(console, video);
  EXPECT_EQ(a.code, 'a');
  EXPECT_EQ(a.Upper(), 'A');
}

TEST(ConsolePrintTest, FollowsThePrintPositionRules) {
  ScriptedConsole console;
  console.SetColour(14, 1);
  console.Locate(3, 75);
  console.Print("too long");  // does not fit the rest of row 3
  EXPECT_EQ(console.Row(4).substr(0, 8), "too long");
  EXPECT_EQ(console.At(4, 1).attr, 0x1E);
  console.Locate(5, 1);
  console.PrintNumber(7);
  console.PrintNumber(-12);
  console.Print("|");
  EXPECT_EQ(console.Row(5).substr(0, 10), " 7 -12 |  ");
  console.Locate(6, 1);
  console.Print(std::string(80, 'x'));
  console.Print("y");
  EXPECT_EQ(console.At(7, 1).ch, 'y');
  console.Locate(24, 1);
  console.PrintLine("last");
  EXPECT_EQ(console.Row(23).substr(0, 4), "last") << "a line end on row 24 scrolls rows 1-24";
  EXPECT_EQ(console.CursorRow(), 24);
  console.Locate(25, 79);
  console.Print("abc");
  EXPECT_EQ(console.At(25, 1).ch, 'a') << "row 25 never scrolls";
  EXPECT_EQ(console.Row(24).substr(0, 4), "    ");
  console.Locate(1, 1);
  console.SetColour(31, 4);
  EXPECT_EQ(console.Attribute(), 0xCF);
}

TEST(ConsoleTest, InsertLockTogglesWithInsAndTravelsWithEveryKey) {
  ScriptedConsole console;
  console.Type("a").Press(keys::Extended(scan::kIns)).Type("b").Press(keys::Extended(scan::kIns)).Type("c");
  EXPECT_EQ(console.ReadKey().shift & kShiftInsert, 0);
  EXPECT_NE(console.ReadKey().shift & kShiftInsert, 0);
  EXPECT_NE(console.ReadKey().shift & kShiftInsert, 0);
  EXPECT_EQ(console.ReadKey().shift & kShiftInsert, 0);
  EXPECT_FALSE(console.InsertLock());
  EXPECT_EQ(console.ReadKey().shift & kShiftInsert, 0);
}

}  // namespace
}  // namespace vq
