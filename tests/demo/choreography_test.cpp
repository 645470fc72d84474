// The show's choreography checks (choreography): the camera's projection
// against the one GL gets while the city is drawn, and the checks on copies
// of the show's score with edits that must fail at known rows and edits that
// must pass.
#include "demo_test_helpers.h"

#include "choreography.h"
#include "track_table.h"

#include "rocket/score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The score's files, as the build compiles them.
const char* const kScoreFiles[] = {"wire.txt", "racer.txt", "target.txt", "car.txt",
                                   "cube.txt", "fog.txt",   "scene.txt"};

// One line of a score file replaced by another.
struct LineEdit {
    const char* file;
    const char* line;
    const char* becomes;
};

std::string _ReadScoreFile(const char* name) {
    std::ifstream in(TestPath_Source(std::string("demo/score/") + name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The show's score with the edits made to a copy of its text, parsed; ""
// or what went wrong (an edit whose line is not in its file once).
std::string _EditedScore(const std::vector<LineEdit>& edits, std::vector<ScoreTrack>* tracks) {
    for (const char* file : kScoreFiles) {
        std::string text = _ReadScoreFile(file);
        if (text.empty()) return std::string(file) + ": not read";
        for (const LineEdit& e : edits) {
            if (strcmp(e.file, file) != 0) continue;
            const std::string line = std::string("\n") + e.line + "\n";
            const size_t at = text.find(line);
            if (at == std::string::npos || text.find(line, at + 1) != std::string::npos)
                return std::string(file) + ": not one line \"" + e.line + "\"";
            text.replace(at + 1, strlen(e.line), e.becomes);
        }
        ScoreError error;
        if (!Score_Parse(text.data(), text.size(), tracks, &error))
            return std::string(file) + ":" + std::to_string(error.line) + ": " + error.message;
    }
    return "";
}

// The compiled-in tracks on a score's keys while alive, as the workbench
// puts a reloaded score in force; back on their own keys after.
class ScoreInTracks {
  public:
    explicit ScoreInTracks(std::vector<ScoreTrack>& tracks) {
        for (ScoreTrack& t : tracks) {
            const TrackFigures* figures = TrackTable_Find(t.name.c_str());
            if (!figures) continue;
            sync_track* record = *figures->track;
            kept_.push_back({record, record->keys, record->num_keys});
            record->keys = t.keys.data();
            record->num_keys = (int32_t)t.keys.size();
        }
    }
    ~ScoreInTracks() {
        for (const Kept& k : kept_) {
            k.record->keys = k.keys;
            k.record->num_keys = k.count;
        }
    }
    ScoreInTracks(const ScoreInTracks&) = delete;
    ScoreInTracks& operator=(const ScoreInTracks&) = delete;

  private:
    struct Kept {
        sync_track* record;
        track_key* keys;
        int32_t count;
    };
    std::vector<Kept> kept_;
};

class ChoreographyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_GL(); // the model and the font come from the show's start
        DemoTest_Prepare();
        ASSERT_NE(demo.racerMesh, nullptr);
        ASSERT_NE(demo.font, nullptr);
    }
};

// Rows of the show with the city's camera in each mode and the city turned
// or not; the ship in front of the camera at each.
const double kViewRows[] = {10, 100, 300, 408.5, 540, 600.25, 700, 760, 930};

// Relative nearness of two matrices' entries.
void _ExpectSameMatrix(const float* a, const double* b, double tolerance) {
    double largest = 0;
    for (int i = 0; i < 16; i++) largest = std::fmax(largest, std::fabs(b[i]));
    for (int i = 0; i < 16; i++) EXPECT_NEAR(a[i], b[i], tolerance * largest) << "entry " << i;
}

} // namespace

TEST_F(ChoreographyTest, TheViewIsTheOneGLGetsWhileTheCityIsDrawn) {
    for (const float turn : {0.0f, 35.0f}) {
        TrackOverride turned(&cube_rotate_y, turn);
        for (const double row : kViewRows) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", turned " << turn);
            DemoTest_SetRow(row);
            const double drawn = Rocket_GetRow(); // the row through the show's clock
            demo.CubeScene();
            // The city leaves the camera's matrices loaded; it draws inside
            // them turned about Y.
            float projection[16], view[16], clip[16];
            glGetFloatv(GL_PROJECTION_MATRIX, projection);
            glGetFloatv(GL_MODELVIEW_MATRIX, view);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glRotatef(turn, 0, 1, 0);
            ruvo_GetClipMatrix(clip);
            glPopMatrix();
            const ChoreographyView computed = Choreography_ViewAtRow(drawn);
            double p[16], v[16];
            for (int i = 0; i < 16; i++) p[i] = computed.projection[i], v[i] = computed.view[i];
            _ExpectSameMatrix(projection, p, 1e-6);
            _ExpectSameMatrix(view, v, 1e-6);
            _ExpectSameMatrix(clip, computed.clip, 1e-5);
        }
    }
}

TEST_F(ChoreographyTest, AShipPointLandsWhereGLDrawsIt) {
    int points = 0;
    for (const float turn : {0.0f, 35.0f}) {
        TrackOverride turned(&cube_rotate_y, turn);
        for (const double row : kViewRows) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", turned " << turn);
            DemoTest_SetRow(row);
            const double at = Rocket_GetRow(); // the row through the show's clock
            const vec3 ship = {DemoTest_Float(racer_x, at), DemoTest_Float(racer_y, at),
                               DemoTest_Float(racer_z, at)};
            double x = -1, y = -1;
            const bool front = Choreography_OnScreen(Choreography_ViewAtRow(at), ship, &x, &y);
            // The city drawn, then a point at the ship in the city's frame.
            const std::vector<FbPrimitive> seen = DemoTest_Feedback(
                [&] {
                    demo.CubeScene();
                    glMatrixMode(GL_MODELVIEW);
                    glPushMatrix();
                    glRotatef(turn, 0, 1, 0);
                    glBegin(GL_POINTS);
                    glVertex3f(ship.x, ship.y, ship.z);
                    glEnd();
                    glPopMatrix();
                },
                true);
            if (!front || x < 0 || x > 640 || y < 0 || y > 480) {
                EXPECT_TRUE(seen.empty() || seen.back().kind != FbPrimitive::Point);
                continue;
            }
            ASSERT_FALSE(seen.empty());
            ASSERT_EQ(seen.back().kind, FbPrimitive::Point);
            EXPECT_NEAR(seen.back().vertices[0].x, x, 1e-2);
            EXPECT_NEAR(seen.back().vertices[0].y, y, 1e-2);
            points++;
        }
    }
    EXPECT_GT(points, 8);
}

// Edits of the show's score that break a rule at a known row, and that the
// check at that row catches, naming what it hit; the show's own score keeps
// the rule there.
TEST_F(ChoreographyTest, EditsThatBreakARuleFailAtTheirRow) {
    const struct Case {
        const char* what;
        LineEdit edit;
        ChoreographyCheck check;
        double row;
        const char* names; // the start of the failure's text
    } cases[] = {
        {"the camera lowered into the blocks at the centre",
         {"cube.txt", "96    168    linear", "96    30     linear"},
         ChoreographyCameraInBuilding,
         100,
         "camera inside building "},
        {"the ship dropped into the roofs after the west avenue",
         {"racer.txt", "720   92     step", "720   40     step"},
         ChoreographyShipThroughBuilding,
         740,
         "ship through building "},
        {"the camera's target swung away from the ship",
         {"cube.txt", "720   -104   linear", "720   100    linear"},
         ChoreographyShipOutOfView,
         718,
         "ship out of view at ("},
        {"the unit's caption moved past the right edge",
         {"target.txt", "608   159       step", "608   500       step"},
         ChoreographyCaptionOffScreen,
         700,
         "caption 4 leaves the screen on the right"},
        {"the title raised past the top",
         {"target.txt", "0     450       step     # top left", "0     500       step"},
         ChoreographyCaptionOffScreen,
         40,
         "caption 0 leaves the screen at the top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChoreographyResult before = Choreography_Check(c.check, c.row);
        EXPECT_FALSE(before.fails) << before.what;
        std::vector<ScoreTrack> tracks;
        ASSERT_EQ(_EditedScore({c.edit}, &tracks), "");
        ScoreInTracks edited(tracks);
        const ChoreographyResult after = Choreography_Check(c.check, c.row);
        EXPECT_TRUE(after.fails);
        EXPECT_EQ(std::string(after.what).rfind(c.names, 0), 0u) << after.what;
    }
    // Back on the show's score, the rows keep the rules again.
    for (const Case& c : cases) EXPECT_FALSE(Choreography_Check(c.check, c.row).fails) << c.what;
}

// Edits that change the picture and keep every rule on every row, and the
// crosshairs' share over their passage.
TEST_F(ChoreographyTest, EditsThatKeepTheRulesPassEverywhere) {
    const struct Case {
        const char* what;
        LineEdit edit;
    } cases[] = {
        {"the show's own score", {"cube.txt", "", ""}},
        {"the camera flown down into the avenue",
         {"cube.txt", "300   74     linear   # just over the roofs of the avenue",
          "300   20     linear"}},
        {"the camera raised high over the roofs",
         {"cube.txt", "300   74     linear   # just over the roofs of the avenue",
          "300   120    linear"}},
        {"the unit's caption moved along the bottom",
         {"target.txt", "608   159       step", "608   100       step"}},
        {"the crosshairs swung wider at one key",
         {"target.txt", "740   462       linear", "740   562       linear"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ScoreTrack> tracks;
        const std::vector<LineEdit> edits =
            c.edit.line[0] ? std::vector<LineEdit>{c.edit} : std::vector<LineEdit>{};
        ASSERT_EQ(_EditedScore(edits, &tracks), "");
        ScoreInTracks edited(tracks);
        for (int check = 0; check < kChoreographyRowChecks; check++) {
            int failing = 0;
            std::string first;
            for (int quarter = 0; quarter <= 1048 * 4; quarter++) {
                const ChoreographyResult r =
                    Choreography_Check((ChoreographyCheck)check, quarter / 4.0);
                if (r.fails && failing++ == 0)
                    first = "row " + std::to_string(quarter / 4.0) + ": " + r.what;
            }
            EXPECT_EQ(failing, 0) << Choreography_CheckName((ChoreographyCheck)check) << ", first "
                                  << first;
        }
        const CrosshairsFigure f = Choreography_Crosshairs();
        EXPECT_TRUE(f.holds) << f.what;
        EXPECT_GT(f.rows, 100);
    }
}

TEST_F(ChoreographyTest, TheCrosshairsFigureCountsTheRowsOnTheShip) {
    const CrosshairsFigure show = Choreography_Crosshairs();
    EXPECT_TRUE(show.holds) << show.what;
    EXPECT_EQ(show.onShip, show.rows);
    char expected[128];
    snprintf(expected, sizeof expected,
             "crosshairs on the ship in %d of %d rows (100%%, needs 80%%)", show.rows, show.rows);
    EXPECT_STREQ(show.what, expected);

    // Target 1 thrown off the ship from the start of the passage to row 723:
    // a third of its rows off, the figure below its share.
    std::vector<ScoreTrack> tracks;
    ASSERT_EQ(_EditedScore({{"target.txt", "680   320       linear", "680   20        linear"},
                            {"target.txt", "723   315       linear", "723   15        linear"}},
                           &tracks),
              "");
    ScoreInTracks edited(tracks);
    const CrosshairsFigure off = Choreography_Crosshairs();
    EXPECT_EQ(off.rows, show.rows);
    EXPECT_LT(off.onShip, show.rows - 30) << off.what;
    EXPECT_FALSE(off.holds) << off.what;
}

// The building a failure names is one the camera stands in: the index and
// position are those of the city's own layout, for the city of the moment
// (another seed, another city).
TEST_F(ChoreographyTest, TheBuildingNamedHoldsTheCamera) {
    std::vector<ScoreTrack> tracks;
    ASSERT_EQ(_EditedScore({{"cube.txt", "96    168    linear", "96    30     linear"}}, &tracks),
              "");
    ScoreInTracks edited(tracks);
    for (const float seed : {11.0f, 5.0f, 11.0f}) {
        TrackOverride city(&cube_rseed, seed);
        int failing = 0;
        for (int quarter = 96 * 4; quarter < 128 * 4; quarter++) {
            const double row = quarter / 4.0;
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", row " << row);
            const ChoreographyResult r = Choreography_CameraInBuilding(row);
            const std::vector<CityBox> boxes = DemoTest_CityBoxes(row);
            const CityCamera eye = City_CameraAtRow(row);
            // The first building the eye (and the near plane) is in.
            int inside = -1;
            for (size_t i = 0; i < boxes.size() && inside < 0; i++) {
                const CityBox& b = boxes[i];
                if (std::fabs(eye.x - b.x) < b.size / 2 + 0.1 &&
                    std::fabs(eye.z - b.z) < b.size / 2 + 0.1 && eye.y < b.height + 0.1)
                    inside = (int)i;
            }
            ASSERT_EQ(r.fails, inside >= 0) << r.what;
            if (inside < 0) continue;
            failing++;
            char expected[128];
            snprintf(expected, sizeof expected, "camera inside building %d at (%.1f, %.1f)", inside,
                     boxes[inside].x, boxes[inside].z);
            EXPECT_STREQ(r.what, expected);
        }
        EXPECT_GT(failing, 0);
    }
}

// A ship placed in a building is named with it; lifted over the roofs, or
// shrunk to nothing, it is not.
TEST_F(ChoreographyTest, TheShipInABuildingIsNamedWithIt) {
    const double row = 560;
    const std::vector<CityBox> boxes = DemoTest_CityBoxes(row);
    ASSERT_GT(boxes.size(), 100u);
    const int k = 100;
    const CityBox& b = boxes[k];
    TrackOverride x(&racer_x, (float)b.x), z(&racer_z, (float)b.z);
    {
        TrackOverride y(&racer_y, (float)(b.height / 2));
        const ChoreographyResult r = Choreography_ShipThroughBuilding(row);
        char expected[128];
        snprintf(expected, sizeof expected, "ship through building %d at (%.1f, %.1f)", k, b.x,
                 b.z);
        EXPECT_STREQ(r.what, expected);
        TrackOverride none(&racer_scale, 0.0f);
        EXPECT_FALSE(Choreography_ShipThroughBuilding(row).fails) << "a ship not drawn";
    }
    TrackOverride above(&racer_y, 200.0f);
    EXPECT_FALSE(Choreography_ShipThroughBuilding(row).fails);
}

// Rows the rules do not reach: the map and the wireframe have no city; a
// camera flying by its angles looks at no ship; a caption's characters not
// yet typed are not on the screen.
TEST_F(ChoreographyTest, RulesHoldWhereTheyDoNotApply) {
    // The city's camera sunk under the ground through every row: only the
    // city's rows fail.
    TrackOverride sunk(&cube_camera_y, -5.0f);
    TrackOverride x(&cube_camera_x, -20.9f), z(&cube_camera_z, 34.2f); // a building at row 100
    for (const int row : {140, 460, 620, 800, 1000}) {
        ASSERT_NE(DemoTest_Int(scene, row), 1);
        EXPECT_FALSE(Choreography_CameraInBuilding(row).fails) << row;
    }
    EXPECT_TRUE(Choreography_CameraInBuilding(100).fails);
    // A ship behind a camera flying by its angles is no fault; looking at a
    // target, it is.
    {
        TrackOverride behind(&racer_z, 1000.0f);
        EXPECT_FALSE(Choreography_ShipOutOfView(300).fails);
        const ChoreographyResult r = Choreography_ShipOutOfView(560);
        EXPECT_TRUE(r.fails);
        EXPECT_STREQ(r.what, "ship behind the camera");
    }
    // The title's long line typed only up to where the screen ends.
    TrackOverride far(&target_text_x, 600.0f), size(&target_text_size, 10.0f);
    {
        TrackOverride typed(&target_text_length, 4.0f); // "HALC": 600 to 640
        EXPECT_FALSE(Choreography_CaptionOffScreen(40).fails);
    }
    TrackOverride typed(&target_text_length, 5.0f);
    const ChoreographyResult r = Choreography_CaptionOffScreen(40);
    EXPECT_STREQ(r.what, "caption 0 leaves the screen on the right (x to 650)");
}
