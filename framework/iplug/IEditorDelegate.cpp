/*
 * Holds the parameters and owns at most one open IEditorView. OpenEditor and CloseWindow bracket
 * the view's life, calling LayoutUI, OnUIOpen and OnUIClose around it. Values flow from the UI
 * into the parameters and OnParamChange, and from the plug-in to the view and then
 * OnParamChangeUI.
 */
#include "framework/iplug/IEditorDelegate.h"

#include <cmath>

namespace iplug
{

// A zero or negative count gives no parameters; each one starts as a default IParam.
IEditorDelegate::IEditorDelegate(int nParams)
{
  mParams.reserve(static_cast<size_t>(nParams > 0 ? nParams : 0));
  for (int i = 0; i < nParams; ++i)
    mParams.push_back(std::make_unique<IParam>());
}

IEditorDelegate::~IEditorDelegate()
{
  // Runs in the base destructor, where OnUIClose resolves to this class's version, not a derived
  // override.
  CloseWindow();
}

IParam* IEditorDelegate::GetParam(int paramIdx)
{
  return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get() : nullptr;
}

const IParam* IEditorDelegate::GetParam(int paramIdx) const
{
  return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get() : nullptr;
}

void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  // An index out of range is ignored; the -1 sample offset marks a change not tied to a sample.
  if (IParam* param = GetParam(paramIdx))
  {
    param->SetNormalized(normalizedValue);
    OnParamChange(paramIdx, kUI, -1);
  }
}

void IEditorDelegate::SendControlValueFromDelegate(int ctrlTag, double normalizedValue)
{
  if (mView) mView->SetControlValueFromDelegate(ctrlTag, normalizedValue);
}

void IEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData)
{
  if (mView) mView->SendControlMsgFromDelegate(ctrlTag, msgTag, dataSize, pData);
}

void IEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  if (mView)
  {
    const IParam* param = GetParam(paramIdx);
    // Plain values are normalised through the parameter; with no parameter at that index the value
    // passes through unchanged.
    mView->SetParameterValueFromDelegate(paramIdx, param && !normalized ? param->ToNormalized(value) : value);
  }
  // Runs even while the editor is closed.
  OnParamChangeUI(paramIdx, kDelegate);
}

void IEditorDelegate::SendCurrentParamValuesFromDelegate()
{
  for (int i = 0; i < NParams(); ++i)
    SendParameterValueFromDelegate(i, GetParam(i)->Value(), false);
}

void IEditorDelegate::OnParamChange(int paramIdx, EParamSource, int)
{
  // Forwarding lets a subclass override either overload.
  OnParamChange(paramIdx);
}

void IEditorDelegate::OnParamChange(int) {}

void IEditorDelegate::OnParamChangeUI(int, EParamSource) {}

void IEditorDelegate::OnParamReset(EParamSource source)
{
  for (int i = 0; i < NParams(); ++i)
  {
    OnParamChange(i, source, -1);
    OnParamChangeUI(i, source);
  }
}

IEditorView* IEditorDelegate::OpenEditor(const std::function<bool(IEditorView&)>& attach)
{
  // Any earlier editor is closed first, so at most one is open.
  CloseWindow();
  if (!mMakeGraphicsFunc) return nullptr;
  IEditorView* view = mMakeGraphicsFunc();
  if (!view) return nullptr;
  view->SetScreenScale(mContentScale);
  // The view is deleted here when attaching fails, so the delegate never holds an unattached view.
  if (!attach(*view))
  {
    delete view;
    return nullptr;
  }
  // Set before LayoutUI and OnUIOpen so GetUI returns the new view inside them.
  mView = view;
  LayoutUI(*view);
  OnUIOpen();
  return mView;
}

void* IEditorDelegate::OpenWindow(void* pParent)
{
  void* handle = nullptr;
  OpenEditor(
      [&](IEditorView& view)
      {
        handle = view.OpenWindow(pParent);
        return handle != nullptr;
      });
  // Null also when the editor was closed again during layout or OnUIOpen.
  return mView ? handle : nullptr;
}

void IEditorDelegate::SetContentScale(float screenScale)
{
  // The negated comparison also rejects NaN; an invalid scale keeps the previous one.
  if (!(screenScale > 0.f) || !std::isfinite(screenScale)) return;
  mContentScale = screenScale;
  if (mView) mView->SetScreenScale(screenScale);
}

void IEditorDelegate::CloseWindow()
{
  IEditorView* view = mView;
  if (!view) return;
  // Called while GetUI still returns the view, so the handler can reach it.
  OnUIClose();
  // The editor counts as closed from here on, even while a handler still unwinds.
  mView = nullptr;
  // When Close returns false the view deletes itself later, so it must not be touched after this.
  if (view->Close()) delete view;
}

void IEditorDelegate::LayoutUI(IEditorView&) {}

bool IEditorDelegate::ConstrainEditorResize(int&, int&)
{
  // By default every size is accepted unchanged.
  return true;
}

void IEditorDelegate::OnParentWindowResize(int width, int height)
{
  mEditorWidth = width;
  mEditorHeight = height;
}

bool IEditorDelegate::EditorResizeFromUI(int viewWidth, int viewHeight, bool)
{
  mEditorWidth = viewWidth;
  mEditorHeight = viewHeight;
  return true;
}

} // namespace iplug
