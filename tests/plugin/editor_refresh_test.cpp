// The editor's idle refresh through the plug-in: the group label and its colour, read from the
// process's group table.

#include <gtest/gtest.h>

#include <string>

#include "dsp/GroupTable.h"
#include "editor/EditorTags.h"
#include "framework/igraphics/HeadlessEditor.h"
#include "tests/plugin/PluginFixture.h"

namespace
{

using namespace iplug::igraphics;
using kestrovanmixer::dsp::MemberState;
using kestrovanmixer::dsp::ProcessGroupTable;

const IColor kWarning(255, 255, 176, 32);
const IColor kPlain(133, 250, 250, 250);

// What the audio thread of a member publishes once it runs.
void Publish(int slot, int group, uint64_t tick)
{
  MemberState state;
  state.published = true;
  state.group = group;
  state.tick = tick;
  ProcessGroupTable().slots[static_cast<size_t>(slot)].WriteAudioBlock(state);
}

struct Label
{
  std::string text;
  IColor colour;
};

Label GroupLabel(IGraphics& ui)
{
  auto* control = dynamic_cast<ITextControl*>(ui.GetControlWithTag(kCtrlTagGroupLabel));
  return control ? Label{control->GetStr(), control->GetText().mFGColor} : Label{"<none>", {}};
}

TEST(EditorRefresh, GroupLabelTellsAFullTableAndALoneMember)
{
  PlugPtr plug = MakePlug();
  ASSERT_GE(plug->mGroupSlot, 0);
  HeadlessEditor editor(*plug);
  EXPECT_EQ(GroupLabel(editor.UI()).text, "THE GROUP \xC2\xB7 A");

  // Not yet published: listed through its own entry, neither alone nor full.
  plug->OnIdle();
  EXPECT_EQ(GroupLabel(editor.UI()).text, "THE GROUP \xC2\xB7 A");
  EXPECT_EQ(GroupLabel(editor.UI()).colour, kPlain);

  Publish(plug->mGroupSlot, 0, 10);
  plug->OnIdle();
  EXPECT_EQ(GroupLabel(editor.UI()).text, "THE GROUP \xC2\xB7 A \xC2\xB7 ALONE");
  EXPECT_EQ(GroupLabel(editor.UI()).colour, kWarning);

  // A second live member of the group.
  PlugPtr peer = MakePlug();
  Publish(peer->mGroupSlot, 0, 10);
  Publish(plug->mGroupSlot, 0, 11);
  plug->OnIdle();
  EXPECT_EQ(GroupLabel(editor.UI()).text, "THE GROUP \xC2\xB7 A");
  EXPECT_EQ(GroupLabel(editor.UI()).colour, kPlain);

  // Without a slot the letter is the Group parameter's, and the label says so in the warning colour.
  plug->GetParam(kParamGroup)->Set(2.0);
  plug->mGroupSlot = -1;
  plug->OnIdle();
  EXPECT_EQ(GroupLabel(editor.UI()).text, "THE GROUP \xC2\xB7 C \xC2\xB7 FULL");
  EXPECT_EQ(GroupLabel(editor.UI()).colour, kWarning);
}

} // namespace
