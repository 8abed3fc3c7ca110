#pragma once
// The side of the plug-in that an editor talks to: the parameters, the edits the editor sends to the
// host, the values the plug-in sends to the editor, and the editor's size. It opens, scales and
// closes the editor through IEditorView: the plug-in (or its module) installs the function that makes
// one, and lays its controls out in LayoutUI. User-interface thread unless a member says otherwise.

#include <functional>
#include <memory>
#include <vector>

#include "framework/iplug/IEditorView.h"
#include "framework/iplug/IParam.h"
#include "framework/iplug/IPlugConstants.h"

namespace iplug
{

class IEditorDelegate
{
public:
  using MakeGraphicsFunc = std::function<IEditorView*()>;

  explicit IEditorDelegate(int nParams);
  // Closes the editor if it is still open.
  virtual ~IEditorDelegate();
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  int NParams() const { return static_cast<int>(mParams.size()); }
  // Null for an index out of range.
  IParam* GetParam(int paramIdx);
  const IParam* GetParam(int paramIdx) const;

  // Editor to host: one complete edit is Begin, any number of Send, End.
  virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) = 0;
  // Stores the value and notifies OnParamChange with kUI; the API base also tells the host.
  virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);
  virtual void EndInformHostOfParamChangeFromUI(int paramIdx) = 0;

  // Plug-in to editor; nothing happens while the editor is closed or no control has the tag.
  virtual void SendControlValueFromDelegate(int ctrlTag, double normalizedValue);
  virtual void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize = 0,
                                          const void* pData = nullptr);
  // Shows the value on every control bound to the parameter (never sent back to the host), then
  // OnParamChangeUI.
  virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);
  // Every parameter's present value to the editor's controls.
  void SendCurrentParamValuesFromDelegate();

  // After every parameter change, on the thread that made it (the audio thread for host automation).
  virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1);
  virtual void OnParamChange(int paramIdx);
  // After a parameter change that the editor should show, on the user-interface thread.
  virtual void OnParamChangeUI(int paramIdx, EParamSource source = kUnknown);
  // OnParamChange and OnParamChangeUI for every parameter.
  void OnParamReset(EParamSource source);

  // Makes the editor (mMakeGraphicsFunc), gives it the content scale, lets attach() give it a
  // window, lays the controls out (LayoutUI) and returns it; null when any step fails.
  IEditorView* OpenEditor(const std::function<bool(IEditorView&)>& attach);
  // OpenEditor in a native window inside the parent; returns the window's handle, or null.
  void* OpenWindow(void* pParent);
  // The platform window scale (the host's content scale) for the open editor and the next one.
  void SetContentScale(float screenScale);
  // Ends any gesture (closing its host edits), text entry, popup or message box, then deletes the
  // editor and its controls.
  void CloseWindow();
  // The open editor, owned here; null while it is closed.
  IEditorView* GetUI() const { return mView; }

  // Builds the open editor's controls; by default there are none.
  virtual void LayoutUI(IEditorView& view);
  virtual void OnUIOpen() {}
  virtual void OnUIClose() {}

  // Clamps a proposed window size in place; true when it was acceptable unchanged.
  virtual bool ConstrainEditorResize(int& width, int& height);
  // The host has resized the editor's window.
  virtual void OnParentWindowResize(int width, int height);
  // The editor asks for a new window size; the API base forwards it to the host. True when granted.
  virtual bool EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize);

  // The editor's window size in window pixels, as reported to the host.
  int mEditorWidth = 0;
  int mEditorHeight = 0;
  // Makes a new editor; without it the plug-in has no editor.
  MakeGraphicsFunc mMakeGraphicsFunc;

protected:
  std::vector<std::unique_ptr<IParam>> mParams;

private:
  IEditorView* mView = nullptr;
  float mContentScale = 1.f;
};

} // namespace iplug
