#pragma once
// A key press as an editor takes it, whichever window or host it came from.

namespace iplug
{

// Keys the editor understands besides text.
enum class EVirtualKey
{
  None,
  Backspace,
  Delete,
  Enter,
  Escape,
  Tab,
  Left,
  Right,
  Up,
  Down,
  Home,
  End
};

// One key press: a virtual key, or text (one Unicode code point) when vk is None.
struct IKeyPress
{
  EVirtualKey vk = EVirtualKey::None;
  char32_t codepoint = 0;
  bool shift = false;
  bool control = false;
};

} // namespace iplug
