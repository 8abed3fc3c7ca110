#pragma once
// The product's editor: the plug-in's editor hooks, and the message boxes through which the preset
// commands speak while the editor is open. User-interface thread.

#include <memory>
#include <string>

#include "framework/igraphics/IGEditorDelegate.h"
#include "framework/igraphics/IGraphics.h"
#include "plugin/EditorHooks.h"
#include "plugin/PresetMessages.h"

namespace kestrovanmixer::plugin
{
class KestrovanMixer;
}

namespace kestrovanmixer::editor
{

using plugin::KestrovanMixer;

// The two embedded fonts by id, and the product's name where the host gives no track label.
inline constexpr const char* kRegularFont = "Roboto-Regular";
inline constexpr const char* kBoldFont = "RobotoCondensed-Bold";
inline constexpr const char* kProductTitle = "KESTROVAN-MIXER";

// The editor's text colour, and the style of its text entries: that colour on a dark ground.
inline constexpr iplug::igraphics::IColor kTextWhite(255, 250, 250, 250);
inline iplug::igraphics::IText EntryStyle(float size)
{
  using namespace iplug::igraphics;
  return IText(size, kTextWhite, kRegularFont, EAlign::Center, EVAlign::Middle, 0.f, IColor(255, 30, 30, 30),
               kTextWhite);
}

// Shows the preset commands' messages and questions as the open editor's message boxes. It looks
// the editor up at every call, so it never outlives what it shows on; with the editor closed a
// message is dropped and a question goes unasked (as if answered No).
class EditorPresetMessages final : public plugin::PresetMessages
{
public:
  explicit EditorPresetMessages(iplug::IEditorDelegate& delegate) : mDelegate(delegate) {}

  void ShowMessage(const std::string& caption, const std::string& text) override;
  void AskYesNo(const std::string& caption, const std::string& text, std::function<void()> onYes) override;

private:
  iplug::IEditorDelegate& mDelegate;
};

class MixerEditor final : public kestrovanmixer::plugin::EditorHooks
{
public:
  explicit MixerEditor(KestrovanMixer& plug);

  // A drawing context of the editor's logical size, at the draw scale that makes the stored window
  // size fit the screen scale last seen.
  iplug::igraphics::IGraphics* MakeGraphics() override;
  // Builds every control of the editor, on the graphics MakeGraphics made.
  void Layout(iplug::IEditorView& view) override;
  void ShowMetersView(bool meters) override;
  void ShowTitle() override;
  void Refresh() override;
  void ShowStatusLine() override;
  plugin::PresetMessages& Messages() override { return mMessages; }

  // Both mixer views, below the header by `offset` logical units.
  void LayoutMixerViews(iplug::igraphics::IGraphics& graphics, const iplug::igraphics::IColor& accent,
                        float offset);

private:
  KestrovanMixer& mPlug;
  EditorPresetMessages mMessages;
  // What the open editor shows already, so that an idle tick writes only changes.
  std::string mShownStatus;
  std::string mShownGroupLabel;
};

// Gives the plug-in this editor.
void AttachEditor(KestrovanMixer& plug);

} // namespace kestrovanmixer::editor
