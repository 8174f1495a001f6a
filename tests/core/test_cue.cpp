// Which mark each control's colour brings with the cue "shape", and that
// the cue "colour" brings none.
#include <gtest/gtest.h>

#include "core/cue.h"

namespace {

ControlView WithColours(Color bg, Color fg) { return {"", bg, fg, true, true}; }

}  // namespace

TEST(CueMark, EachColourThatTellsAStateBringsItsMark) {
  const struct {
    const char* what;
    CueRole role;
    ControlView control;
    Mark mark;
  } cases[] = {
      {"the active axis", CueRole::AxisValue, WithColours(clBlack, clLime), Mark::Frame},
      {"another axis", CueRole::AxisValue, WithColours(clBlack, clRed), Mark::None},
      {"a stale position", CueRole::AxisValue, WithColours(clBlack, clStale), Mark::DashedFrame},
      {"Abs or Rel chosen", CueRole::Choice, WithColours(clLime, clBlack), Mark::Frame},
      {"the one not chosen", CueRole::Choice, WithColours(clScrollBar, clBlack), Mark::None},
      {"the choice still open", CueRole::Choice, WithColours(clOrange, clBlack), Mark::DashedFrame},
      {"a slot key awaited", CueRole::Slot, WithColours(clYellow, clBlack), Mark::DashedFrame},
      {"a slot key at rest", CueRole::Slot, WithColours(clMedGray, clBlack), Mark::None},
      // A face colour means nothing for a box, nor digits for a key.
      {"a lime face on a value box", CueRole::AxisValue, WithColours(clLime, clBlack), Mark::None},
      {"lime digits on a key", CueRole::Choice, WithColours(clMedGray, clLime), Mark::None},
      {"orange on a slot key", CueRole::Slot, WithColours(clOrange, clBlack), Mark::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CueMark(Cue::Shape, c.role, c.control), c.mark);
    EXPECT_EQ(CueMark(Cue::Colour, c.role, c.control), Mark::None);
  }
}
