#include "notch/RetagToastPlacement.h"

#include <gtest/gtest.h>

#include <string>

using namespace forvale;

namespace {

// A 1440 × 900 screen whose panels leave 875 free below a 25-high top bar; in the design's upward coordinates the
// free area tops out at 875.
const RetagToastScreen screen { QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875) };
const QSize toast(260, 80);

// A rectangle given by its edges in the design's upward coordinates on that screen.
QRect upward(int left, int bottom, int right, int top)
{
    return QRect(left, 900 - top, right - left, top - bottom);
}

} // namespace

TEST(RetagToastPlacement, SitsBelowTheLowestCornerWindowOfItsScreenNeverAboveTheDefault)
{
    const int defaultTop = 25 - 4;
    struct Row {
        std::string what;
        QList<QRect> windows;
        int expectedTop;
    };
    const Row rows[] = {
        { "no window", {}, defaultTop },
        // The design's case: a card reaching into the corner with its bottom at 700 puts the toast's top at 712.
        { "a card in the corner", { upward(1100, 700, 1430, 865) }, 900 - 712 },
        { "the lowest of two cards counts", { upward(1100, 700, 1430, 865), upward(1200, 500, 1430, 860) }, 900 - 512 },
        { "a card on another display", { QRect(1440 + 1100, 35, 330, 165) }, defaultTop },
        { "a right edge exactly 80 short of the corner", { upward(1100, 700, 1440 - 80, 865) }, defaultTop },
        { "a right edge one past that", { upward(1100, 700, 1440 - 79, 865) }, 900 - 712 },
        { "a top exactly 80 below the free area's top", { upward(1100, 700, 1430, 875 - 80) }, defaultTop },
        { "a top one above that", { upward(1100, 700, 1430, 875 - 79) }, 900 - 712 },
        { "a thin card whose bottom is above the default", { QRect(1300, 0, 100, 20) }, defaultTop },
    };
    for (const Row& row : rows) {
        const QRect frame = RetagToastPlacement::frame(screen, toast, row.windows);
        EXPECT_EQ(frame.y(), row.expectedTop) << row.what;
        EXPECT_EQ(frame.size(), toast) << row.what;
        // 4 past the free area's right edge, so the capsule inside the 20 margin ends 16 short of it.
        EXPECT_EQ(frame.x() + frame.width(), 1440 + 4) << row.what;
    }
}
