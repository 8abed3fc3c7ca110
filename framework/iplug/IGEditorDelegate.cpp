#include "framework/iplug/IGEditorDelegate.h"

namespace iplug
{

IGEditorDelegate::IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

IGEditorDelegate::~IGEditorDelegate() = default;

// Without a graphics layer there is no editor to open or to update.
void* IGEditorDelegate::OpenWindow(void*)
{
  return nullptr;
}

void IGEditorDelegate::CloseWindow() {}

void IGEditorDelegate::SendControlValueFromDelegate(int, double) {}

void IGEditorDelegate::SendControlMsgFromDelegate(int, int, int, const void*) {}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  IEditorDelegate::SendParameterValueFromDelegate(paramIdx, value, normalized);
}

} // namespace iplug
