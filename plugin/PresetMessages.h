#pragma once
// What the preset commands need from the open editor: a message box and the question before a save
// replaces another preset's file. The editor implements it and hands the plug-in a pointer while it
// is open (KestrovanMixer::mPresetMessages). User-interface thread.

#include <string>

class PresetMessages
{
public:
  virtual ~PresetMessages() = default;

  // A modal message with an OK button; returns when the user has closed it.
  virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
  // A modal question with Yes and No buttons; true only for Yes.
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
};
