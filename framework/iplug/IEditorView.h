#pragma once
// An open editor as the framework sees it: what the editor delegate and the host's view do with it.
// The framework draws nothing itself; the graphics layer above it makes the editors. The editor's
// logical size times the draw scale is its size, and that times the platform window scale (the
// screen's scale) its window size in window pixels. User-interface thread.

#include "framework/iplug/IKeyPress.h"

namespace iplug
{

class IEditorView
{
public:
  virtual ~IEditorView() = default;

  // Opens the native window inside the parent; returns its handle, null on failure.
  virtual void* OpenWindow(void* pParent) = 0;
  // Ends every gesture and dialog and removes the controls. The delegate then deletes the view: at
  // once when this returns true, else the view deletes itself when its outermost handler returns.
  virtual bool Close() = 0;

  // Controls: the delegate's layout builds them (again after RemoveAllControls).
  virtual void RemoveAllControls() = 0;
  virtual void SetAllControlsDirty() = 0;
  // Values and messages from the delegate, to the controls with the tag or bound to the parameter.
  virtual void SetControlValueFromDelegate(int ctrlTag, double normalizedValue) = 0;
  virtual void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData) = 0;
  virtual void SetParameterValueFromDelegate(int paramIdx, double normalizedValue) = 0;

  // Size and scale.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual float GetDrawScale() const = 0;
  virtual float GetPlatformWindowScale() const = 0;
  virtual int WindowWidth() const = 0;
  virtual int WindowHeight() const = 0;
  virtual void Resize(int w, int h, float scale, bool needsPlatformResize = true) = 0;
  virtual void SetScreenScale(float scale) = 0;

  // What the host's run loop drives: the frame rate, a descriptor that becomes readable when window
  // events wait (-1: none) and the call that handles them, the frame tick, and keys the host
  // forwards (true when one was used).
  virtual int FPS() const = 0;
  virtual int GetEventFd() const = 0;
  virtual void OnPlatformEvents() = 0;
  virtual void OnPlatformFrame() = 0;
  virtual bool OnPlatformKey(const IKeyPress& key) = 0;
};

} // namespace iplug
