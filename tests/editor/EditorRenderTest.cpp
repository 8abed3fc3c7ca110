// The product's editor, both views at scale 1, rendered offscreen and compared with their reference
// renderings (made on Linux) on every platform: the drawing back ends must agree.

#include <gtest/gtest.h>

#include "framework/igraphics/HeadlessEditor.h"
#include "tests/editor/MixerEditorFixture.h"
#include "tests/framework/RenderReference.h"

namespace
{

using iplug::igraphics::HeadlessEditor;

TEST(EditorRender, BothViewsMatchTheirReferences)
{
  for (const bool meters : {false, true})
  {
    SCOPED_TRACE(meters ? "METERS" : "CONTROLS");
    PlugPtr plug = MakePlugWithEditor();
    Inside(*plug).mMetersView = meters;
    HeadlessEditor editor(*plug);
    ASSERT_FLOAT_EQ(editor.UI().GetTotalScale(), 1.f);
    // One idle tick writes the status line and this microphone's strip.
    plug->OnIdle();
    editor.Frame();
    EXPECT_TRUE(km_test::MatchesReference(editor.Snapshot(),
                                          std::filesystem::path(__FILE__).parent_path() / "reference" /
                                              (meters ? "editor-meters.png" : "editor-controls.png")));
  }
}

} // namespace
