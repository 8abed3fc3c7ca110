#pragma once
// What the preset commands need from the open editor: a message box and the question before a save
// replaces another preset's file. The editor implements it and hands the plug-in a pointer while it
// is open (KestrovanMixer::mPresetMessages). User-interface thread.

#include <functional>
#include <string>

namespace kestrovanmixer::plugin
{

class PresetMessages
{
public:
  virtual ~PresetMessages() = default;

  // Neither waits for the user: each shows its box and returns, and the host's loop runs on while
  // the box is open.
  // A message with an OK button.
  virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
  // A question with Yes and No buttons; onYes runs once the user answers Yes, and never otherwise
  // (No, Escape, or an editor closed first).
  virtual void AskYesNo(const std::string& caption, const std::string& text, std::function<void()> onYes) = 0;
};

} // namespace kestrovanmixer::plugin
