/*
 * Opens, scales and closes an IGraphics editor in the same way as IEditorDelegate does its view,
 * but through its own pointer and content scale. It looks up controls in the open IGraphics by tag
 * or parameter to deliver values and messages. OpenHeadlessWindow attaches a headless platform
 * instead of a native window.
 */
#include "framework/iplug/IGEditorDelegate.h"

#include <cmath>

#include "framework/igraphics/HeadlessPlatform.h"
#include "framework/igraphics/IGraphics.h"

namespace iplug
{

IGEditorDelegate::IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

IGEditorDelegate::~IGEditorDelegate()
{
  CloseWindow();
}

igraphics::IGraphics* IGEditorDelegate::Open(const std::function<bool(igraphics::IGraphics&)>& attach)
{
  CloseWindow();
  if (!mMakeGraphicsFunc) return nullptr;
  igraphics::IGraphics* graphics = mMakeGraphicsFunc();
  if (!graphics) return nullptr;
  // The scale is applied before attach so the window opens at the right size.
  graphics->SetScreenScale(mContentScale);
  if (!attach(*graphics))
  {
    delete graphics;
    return nullptr;
  }
  mGraphics = graphics;
  // The layout function is optional; without it the editor opens with no controls.
  if (mLayoutFunc) mLayoutFunc(graphics);
  OnUIOpen();
  return mGraphics;
}

void* IGEditorDelegate::OpenWindow(void* pParent)
{
  void* handle = nullptr;
  Open(
      [&](igraphics::IGraphics& graphics)
      {
        handle = graphics.OpenWindow(pParent);
        return handle != nullptr;
      });
  // Null also when the editor was closed again during layout or OnUIOpen.
  return mGraphics ? handle : nullptr;
}

igraphics::IGraphics* IGEditorDelegate::OpenHeadlessWindow(float screenScale)
{
  // Set first so Open passes this scale to the new graphics; an invalid scale keeps the previous
  // one.
  SetContentScale(screenScale);
  return Open(
      [&](igraphics::IGraphics& graphics)
      {
        // Attaching a headless platform cannot fail, so Open only fails when no graphics can be
        // made.
        graphics.AttachPlatform(std::make_unique<igraphics::HeadlessPlatform>());
        return true;
      });
}

void IGEditorDelegate::SetContentScale(float screenScale)
{
  if (!(screenScale > 0.f) || !std::isfinite(screenScale)) return;
  mContentScale = screenScale;
  if (mGraphics) mGraphics->SetScreenScale(screenScale);
}

void IGEditorDelegate::CloseWindow()
{
  igraphics::IGraphics* graphics = mGraphics;
  if (!graphics) return;
  OnUIClose();
  // The editor counts as closed from here on, even while a handler still unwinds.
  mGraphics = nullptr;
  if (graphics->Close()) delete graphics;
}

void IGEditorDelegate::SendControlValueFromDelegate(int ctrlTag, double normalizedValue)
{
  if (!mGraphics) return;
  // A tag with no control does nothing.
  if (igraphics::IControl* control = mGraphics->GetControlWithTag(ctrlTag))
    control->SetValueFromDelegate(normalizedValue);
}

void IGEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData)
{
  if (!mGraphics) return;
  if (igraphics::IControl* control = mGraphics->GetControlWithTag(ctrlTag))
    control->OnMsgFromDelegate(msgTag, dataSize, pData);
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  if (mGraphics)
  {
    const IParam* param = GetParam(paramIdx);
    // Plain values are normalised through the parameter; with no parameter at that index the value
    // passes through as given.
    const double n = param && !normalized ? param->ToNormalized(value) : value;
    mGraphics->ForControlWithParam(paramIdx, [&](igraphics::IControl& control)
                                   { control.SetValueFromDelegate(n, control.LinkedToParam(paramIdx)); });
  }
  // The base then forwards the value to its own view, if one is open, and calls OnParamChangeUI
  // even when no editor is open.
  IEditorDelegate::SendParameterValueFromDelegate(paramIdx, value, normalized);
}

} // namespace iplug
