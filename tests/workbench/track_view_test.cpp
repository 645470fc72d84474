// The track view's layout on a table of windows: where the picture and the
// panel go, which columns fit, the rows in view, and what the cells say, on
// the compiled-in tracks.
#include "score_reload.h"
#include "track_view.h"

#include "rocket_tracks.h"
#include "rocket/score.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int IndexOf(const char* name) {
    return (int)(TrackTable_Find(name) - kTrackTable);
}

TEST(TrackView, WindowsPlaceThePictureAndThePanel) {
    struct Case {
        int width, height;
        TrackViewBox picture, panel;
        bool overlay;
        int scale, columns;
    } cases[] = {
        // No room beside the picture: over its right half, under the status lines.
        {640, 480, {0, 0, 640, 480}, {320, 0, 320, 444}, true, 1, 3},
        {800, 600, {0, 0, 800, 600}, {400, 0, 400, 555}, true, 1, 4},
        // 320 pixels beside the 4:3 picture, which moves to the left edge.
        {1280, 720, {0, 0, 960, 720}, {960, 0, 320, 720}, false, 1, 3},
        {1000, 480, {0, 0, 640, 480}, {640, 0, 360, 480}, false, 1, 3},
        // Large windows: twice the text size.
        {1920, 1080, {0, 0, 1440, 1080}, {1440, 0, 480, 1080}, false, 2, 2},
        {2560, 1080, {0, 0, 1440, 1080}, {1440, 0, 1120, 1080}, false, 2, 6},
    };
    const int selected = IndexOf("cube:camera_y");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const TrackViewLayout l = TrackView_Layout(c.width, c.height, selected, 280, 0);
        EXPECT_EQ(l.overlay, c.overlay);
        EXPECT_EQ(l.scale, c.scale);
        const TrackViewBox boxes[2][2] = {{l.picture, c.picture}, {l.panel, c.panel}};
        for (const auto& b : boxes) {
            EXPECT_EQ(b[0].x, b[1].x);
            EXPECT_EQ(b[0].y, b[1].y);
            EXPECT_EQ(b[0].width, b[1].width);
            EXPECT_EQ(b[0].height, b[1].height);
        }
        ASSERT_EQ((int)l.columns.size(), c.columns);
        // Every column within the panel, the selection among them.
        int selectedColumns = 0;
        for (const TrackViewColumn& column : l.columns) {
            EXPECT_LE(column.x + kTrackViewCellChars * 8 * l.scale, l.panel.width);
            selectedColumns += column.selected;
        }
        EXPECT_EQ(selectedColumns, 1);
        // Rows: an odd count, the current row on the middle line, above the curve.
        const int count = (int)l.lines.size();
        ASSERT_EQ(count % 2, 1);
        EXPECT_EQ(l.lines[count / 2].row, 280);
        EXPECT_TRUE(l.lines[count / 2].current);
        EXPECT_EQ(l.firstRow, 280 - count / 2);
        EXPECT_EQ(l.lastRow, 280 + count / 2);
        const int textHeight = (2 + count) * 10 * l.scale + 4 * l.scale;
        EXPECT_LE(textHeight + l.curve.y + l.curve.height, l.panel.height);
        EXPECT_GE(l.curve.height, l.panel.height / 5);
    }
}

TEST(TrackView, ColumnsScrollToKeepTheSelectionInView) {
    const std::vector<int> cube = TrackView_TracksOf(TrackView_GroupOf(IndexOf("cube:rseed")));
    ASSERT_EQ(cube.size(), 26u);
    // Three columns at 1280 x 720: the last of the group scrolls to the end,
    // back to the first scrolls to the start, one in view keeps the scroll.
    struct Case {
        int selected, firstColumnBefore, firstColumn;
    } cases[] = {
        {25, 0, 23}, {0, 23, 0}, {11, 10, 10}, {12, 10, 10}, {13, 10, 11}, {9, 10, 9},
    };
    for (const Case& c : cases) {
        const TrackViewLayout l =
            TrackView_Layout(1280, 720, cube[c.selected], 100, c.firstColumnBefore);
        EXPECT_EQ(l.firstColumn, c.firstColumn) << c.selected;
        EXPECT_EQ(l.columns[0].track, cube[c.firstColumn]) << c.selected;
    }
    // A group of one: the scene.
    const TrackViewLayout scene = TrackView_Layout(1280, 720, IndexOf("scene"), 100, 5);
    ASSERT_EQ(scene.columns.size(), 1u);
    EXPECT_STREQ(scene.columns[0].name, "scene");
}

// The tests' own keys, put in force as the workbench puts a score in force,
// for the tracks the cases look at; the compiled ones back afterwards.
class TrackViewKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        const char text[] = "[cube:camera_x]\n"
                            "216 -60 linear\n"
                            "400 -27 ramp\n"
                            "408 -30 step\n"
                            "409 -26.9 step\n"
                            "[target:text_length]\n"
                            "8 0 step\n"
                            "[scene]\n"
                            "0 1 step\n"
                            "1048 99 step\n";
        std::vector<ScoreTrack> parsed;
        ScoreError error;
        ASSERT_TRUE(Score_Parse(text, sizeof text - 1, &parsed, &error)) << error.message;
        ScoreInForce_Init(&keys, kTrackTable, kTrackTableSize);
        std::vector<std::string> warnings;
        ScoreInForce_Take(&keys, &parsed, &warnings);
    }
    void TearDown() override { ScoreInForce_Restore(&keys); }
    ScoreInForce keys;
};

TEST_F(TrackViewKeys, CellsShowKeysRunsAndHolds) {
    const int x = IndexOf("cube:camera_x");
    const TrackViewLayout l = TrackView_Layout(1920, 1080, x, 404, 0);
    int column = -1;
    for (size_t i = 0; i < l.columns.size(); i++)
        if (l.columns[i].track == x) column = (int)i;
    ASSERT_GE(column, 0);
    EXPECT_STREQ(l.columns[column].name, "camera_x");
    char value[12];
    TrackView_ValueText(sync_get_val(cube_camera_x, 404), value, sizeof value);
    EXPECT_STREQ(l.columns[column].value, value);
    for (const TrackViewLine& line : l.lines) {
        const TrackViewCell& cell = line.cells[column];
        SCOPED_TRACE(line.row);
        EXPECT_EQ(line.bar, line.row % 16 == 0);
        EXPECT_EQ(line.beat, line.row % 4 == 0);
        if (line.row == 400) {
            EXPECT_EQ(cell.kind, TrackViewKey);
            EXPECT_STREQ(cell.text, "-27    R");
        } else if (line.row == 409) {
            EXPECT_STREQ(cell.text, "-26.9  S");
        } else if (line.row > 400 && line.row < 408) {
            EXPECT_EQ(cell.kind, TrackViewRun);
            EXPECT_EQ(cell.type, KEY_RAMP);
        }
    }
    // Before the first key nothing; after the last one it holds.
    const int length = IndexOf("target:text_length");
    const TrackViewLayout early = TrackView_Layout(1280, 720, length, 0, 0);
    int lengthColumn = -1;
    for (size_t i = 0; i < early.columns.size(); i++)
        if (early.columns[i].track == length) lengthColumn = (int)i;
    ASSERT_GE(lengthColumn, 0);
    EXPECT_EQ(early.lines[early.lines.size() / 2].cells[lengthColumn].kind, TrackViewEmpty);
    const TrackViewLayout late = TrackView_Layout(1280, 720, IndexOf("scene"), 2000, 0);
    EXPECT_EQ(late.lines[0].cells[0].kind, TrackViewHold);
}

TEST(TrackView, NamesAndValuesInTheirWidth) {
    struct Name {
        const char* track;
        const char* shown;
    } names[] = {
        {"cube:camera_tx", "camera_tx"},     {"cube:camera_pitch", "cam_pitch"},
        {"cube:icon_color_e", "ico_col_e"},  {"cube:street_sizemul", "str_sizem"},
        {"target:text_length", "tex_lengt"}, {"scene", "scene"},
    };
    for (const Name& n : names) {
        char text[16];
        TrackView_ColumnName(IndexOf(n.track), text, sizeof text);
        EXPECT_STREQ(text, n.shown);
    }
    struct Value {
        double value;
        const char* text;
    } values[] = {
        {120, "120"},        {-27.5, "-27.5"},   {0.123456, "0.1235"},   {1234567, "1e+06"},
        {-123456, "-1e+05"}, {3.4e38, "3e+38"},  {-0.0001234, "-1e-04"}, {0, "0"},
        {-0.0, "-0"},        {999999, "999999"},
    };
    for (const Value& v : values) {
        char text[12];
        TrackView_ValueText(v.value, text, sizeof text);
        EXPECT_STREQ(text, v.text) << v.value;
        EXPECT_LE(strlen(text), 6u);
    }
}

} // namespace
