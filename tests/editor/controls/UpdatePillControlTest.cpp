// The update pill over a real update checker whose state file the test writes: the pill's states,
// its rectangle, the page it opens, the hover and the settings menu's update switch.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/controls/UpdatePillControl.h"
#include "framework/iplug/TextUtils.h"
#include "tests/editor/controls/DrawProbe.h"
#include "tests/framework/EditorTestSupport.h"

using namespace kestrovanmixer::editor;

namespace
{

namespace fs = std::filesystem;
using namespace iplug;
using namespace iplug::igraphics;
using kestrovanmixer::services::UpdateCheck;
using kestrovanmixer::services::UpdateCheckConfig;

// These are the pill fill, hover fill and label colours, checked against the recorded draw calls.
// kBounds is the area the pill may use, with its right edge at x 246.
const IColor kPill(255, 252, 120, 92);
const IColor kHover(255, 253, 146, 124);
const IColor kText(255, 10, 10, 10);
const IRECT kBounds(86, 43, 246, 73);

// Builds a one-product feed as the checker caches it: the offered version and the page path the
// pill opens.
std::string Feed(const std::string& version)
{
  return R"({"kestrovan-mixer":{"version":")" + version + R"(","page":"/downloads/kestrovan-mixer"}})";
}

class UpdatePillTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Each test gets its own folder, named after it and emptied first, so a state file left by an
    // earlier run is never read as an offer.
    folder = fs::temp_directory_path() /
             ("km-pill-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    UpdateCheckConfig config;
    config.productSlug = "kestrovan-mixer";
    config.currentVersion = "1.0.0";
    config.dataFolder = folder;
    config.feedUrl = "https://feed.invalid/updates.json";
    // The clock is fixed. The HTTP stub records each URL and answers with an empty result, so a
    // test can check that nothing was fetched.
    config.now = [] { return std::int64_t{1700000000}; };
    config.httpGet = [this](const std::string& url, kestrovanmixer::services::StopSignal&)
    {
      requests.push_back(url);
      return kestrovanmixer::services::HttpResult{};
    };
    check = std::make_unique<UpdateCheck>(std::move(config));

    // The editor has the product's size, 542 by 428.
    dlg.mMakeGraphicsFunc = [this] { return new IGraphics(dlg, 542, 428); };
    dlg.layout = [this](IGraphics& g)
    {
      g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
      g.EnableMouseOver(true);
      pill = new UpdatePillControl(kBounds, kPill, kHover, kText,
                                   IText(11.5f, IColor(255, 250, 250, 250), "Roboto-Regular"), check.get(),
                                   [this](const IRECT& r) { reported.push_back(r); });
      g.AttachControl(pill);
    };
  }
  void TearDown() override { fs::remove_all(folder); }

  void Offer(const std::string& version)
  {
    // Writes the cached state stamped with the fixed clock's time, then has the checker read it
    // again; the pill shows it on the next frame.
    ASSERT_TRUE(check->WriteState({1700000000, Feed(version)}));
    check->Refresh();
  }
  fs::path folder;
  std::vector<std::string> requests;
  std::unique_ptr<UpdateCheck> check;
  km_test::TestDelegate dlg;
  UpdatePillControl* pill = nullptr;
  std::vector<IRECT> reported;
};

TEST_F(UpdatePillTest, ShowsTheOfferRightAlignedAndReportsItsRectangle)
{
  HeadlessEditor ed(dlg);
  for (const IDrawCall& c : km_test::RecordFrame(ed))
    EXPECT_NE(c.op, "FillRoundRect") << "no pill without an offer";
  // With no offer, the pill's rectangle is all zero and nothing inside the bounds is a hit.
  EXPECT_TRUE(pill->PillRect().AllZero());
  EXPECT_FALSE(pill->IsHit(200.f, 58.f));

  Offer("1.2.0");
  const std::vector<IDrawCall> calls = km_test::RecordFrame(ed);
  EXPECT_EQ(pill->Label(), "1.2.0 AVAILABLE");
  const IRECT r = pill->PillRect();
  const float textWidth = ed.UI().MeasureText(pill->GetText(), "1.2.0 AVAILABLE");
  EXPECT_FLOAT_EQ(r.R, 246.f);
  // The pill is right-aligned and as wide as the label plus 20, e.g. a 60-wide label gives L = 246
  // - 20 - 60 = 166. It keeps the full height of the bounds.
  EXPECT_NEAR(r.L, 246.f - 20.f - textWidth, 0.001f);
  EXPECT_EQ(r.T, 43.f);
  EXPECT_EQ(r.B, 73.f);
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), r);
  bool drewPill = false, drewLabel = false;
  for (const IDrawCall& c : calls)
  {
    if (c.op == "FillRoundRect")
    {
      drewPill = true;
      EXPECT_EQ(c.color, kPill);
      // The fill is inset 3 at the top and bottom (46 to 70 against 43 to 73) and has a corner
      // radius of 4.
      EXPECT_EQ(c.rect, IRECT(r.L, 46.f, 246.f, 70.f));
      EXPECT_FLOAT_EQ(c.args[0], 4.f);
    }
    if (c.op == "DrawText" && c.text == "1.2.0 AVAILABLE") drewLabel = c.color == kText;
  }
  EXPECT_TRUE(drewPill);
  EXPECT_TRUE(drewLabel);

  // A label wider than the bounds allow (a longer version in a larger style): the pill takes them
  // whole.
  Offer("1234.1234.1234");
  // The larger text style makes the long version's label wider than the 160-wide bounds.
  pill->SetText(pill->GetText().WithSize(14.f));
  EXPECT_EQ(pill->PillRect(), kBounds);
  EXPECT_EQ(reported.back(), kBounds);
  // Its label keeps the pill's margins and ends in "…".
  std::string shown;
  for (const IDrawCall& c : km_test::RecordFrame(ed))
    if (c.op == "DrawText") shown = c.text;
  EXPECT_TRUE(shown.starts_with("1234.") && shown.ends_with(kEllipsis)) << shown;
  // The shortened label fits inside the bounds less the same 20 of margins, which is 140.
  EXPECT_LE(ed.UI().MeasureText(pill->GetText(), shown.c_str()), kBounds.W() - 20.f);
}

TEST_F(UpdatePillTest, ClickOpensTheMakersPageAndHoverShowsTheHand)
{
  Offer("1.2.0");
  HeadlessEditor ed(dlg);
  ed.Frame();
  const IRECT r = pill->PillRect();
  // Two units left of the pill is still inside the bounds, but a click there opens nothing.
  ed.Click(r.L - 2.f, r.MH()); // inside the bounds, beside the pill
  EXPECT_TRUE(ed.Platform().mOpenedURLs.empty());
  ed.Click(r.MW(), r.MH());
  // The page path from the feed is joined to the maker site's base.
  EXPECT_EQ(ed.Platform().mOpenedURLs,
            std::vector<std::string>{std::string(kestrovanmixer::services::kMakerSiteBase) +
                                     "/downloads/kestrovan-mixer"});

  // Over the pill the cursor becomes a hand and the fill takes the hover colour; away from it,
  // both return to normal.
  ed.MouseMove(r.MW(), r.MH());
  EXPECT_EQ(ed.Platform().mCursor, ECursor::HAND);
  bool hoverFill = false;
  for (const IDrawCall& c : km_test::RecordFrame(ed))
    hoverFill |= c.op == "FillRoundRect" && c.color == kHover;
  EXPECT_TRUE(hoverFill);
  ed.MouseMove(300.f, 200.f);
  EXPECT_EQ(ed.Platform().mCursor, ECursor::ARROW);
  bool normalFill = false;
  for (const IDrawCall& c : km_test::RecordFrame(ed))
    normalFill |= c.op == "FillRoundRect" && c.color == kPill;
  EXPECT_TRUE(normalFill);
}

TEST_F(UpdatePillTest, SwitchingChecksOffHidesThePillAndOnBringsTheCachedOfferBack)
{
  Offer("1.2.0");
  HeadlessEditor ed(dlg);
  ed.Frame();
  // The offer was written before the editor opened, and it shows on the first frame.
  ASSERT_FALSE(pill->PillRect().AllZero()) << "an offer cached before the editor opened shows at once";

  IPopupMenu menu;
  pill->AddUpdateItems(menu);
  ASSERT_EQ(menu.NItems(), 2);
  EXPECT_STREQ(menu.GetItemText(0), "Check for updates");
  EXPECT_TRUE(menu.GetItem(0)->GetChecked());
  EXPECT_TRUE(menu.GetItem(1)->GetIsSeparator());

  // Choosing the separator changes nothing.
  pill->OnUpdateItem(1); // the separator
  EXPECT_TRUE(check->IsEnabled());
  // The first item toggles checking. Turning it off hides the pill, reports an empty rectangle and
  // unchecks the item.
  pill->OnUpdateItem(0);
  EXPECT_FALSE(check->IsEnabled());
  ed.Frame();
  EXPECT_TRUE(pill->PillRect().AllZero());
  EXPECT_TRUE(reported.back().AllZero());
  menu.Clear();
  pill->AddUpdateItems(menu);
  EXPECT_FALSE(menu.GetItem(0)->GetChecked());

  // Turning it on again brings the cached offer back without any request going out.
  pill->OnUpdateItem(0);
  ed.Frame();
  EXPECT_FALSE(pill->PillRect().AllZero());
  EXPECT_TRUE(requests.empty());
}

} // namespace
