/*
 * Keeps each attribute under its id as one of four kinds in a variant map. A typed setter replaces
 * whatever the id held, even a value of another kind, and a getter finds the value only when it
 * holds the kind asked for. Every method the plug-in calls checks its calling thread first and
 * then goes through Get, Store or Load, which reject a null id.
 */
#include "tools/host/AttributeList.h"

#include <cstring>

#include "tools/host/Utf16.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace kmhost
{

template <typename T>
const T* AttributeList::Get(AttrID id) const
{
  // A null id finds nothing, so no string_view is ever built from a null pointer.
  if (!id) return nullptr;
  // The map's transparent comparator lets a string_view look the id up without building a
  // std::string first.
  const auto found = values.find(std::string_view(id));
  // get_if gives null when the id holds another kind: after setInt("x", 1), getFloat("x") answers
  // kResultFalse.
  return found == values.end() ? nullptr : std::get_if<T>(&found->second);
}

template <typename T>
tresult AttributeList::Store(AttrID id, T value)
{
  if (!id) return kInvalidArgument;
  // insert_or_assign replaces an earlier value of any kind under the same id.
  values.insert_or_assign(id, std::move(value));
  return kResultOk;
}

template <typename T>
tresult AttributeList::Load(AttrID id, T& value) const
{
  const T* found = Get<T>(id);
  if (!found) return kResultFalse;
  value = *found;
  return kResultOk;
}

tresult PLUGIN_API AttributeList::setInt(AttrID id, int64 value)
{
  CheckCallingThread("AttributeList::setInt");
  return Store(id, value);
}

tresult PLUGIN_API AttributeList::getInt(AttrID id, int64& value)
{
  CheckCallingThread("AttributeList::getInt");
  return Load(id, value);
}

tresult PLUGIN_API AttributeList::setFloat(AttrID id, double value)
{
  CheckCallingThread("AttributeList::setFloat");
  return Store(id, value);
}

tresult PLUGIN_API AttributeList::getFloat(AttrID id, double& value)
{
  CheckCallingThread("AttributeList::getFloat");
  return Load(id, value);
}

tresult PLUGIN_API AttributeList::setString(AttrID id, const TChar* string)
{
  CheckCallingThread("AttributeList::setString");
  if (!id || !string) return kInvalidArgument;
  values.insert_or_assign(id, String16(string));
  return kResultOk;
}

tresult PLUGIN_API AttributeList::getString(AttrID id, TChar* string, uint32 sizeInBytes)
{
  CheckCallingThread("AttributeList::getString");
  const auto* found = Get<String16>(id);
  if (!found) return kResultFalse;
  // This check comes after the lookup, so a missing id still answers kResultFalse with a null
  // buffer; a buffer smaller than one TChar has no room even for the terminator.
  if (!string || sizeInBytes < sizeof(TChar)) return kInvalidArgument;
  // The capacity is passed in units: a 10-byte buffer gives 5 units.
  CopyUtf16(*found, string, sizeInBytes / sizeof(TChar));
  return kResultOk;
}

tresult PLUGIN_API AttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes)
{
  CheckCallingThread("AttributeList::setBinary");
  // Null data with size zero is accepted and stores an empty vector.
  if (!id || (!data && sizeInBytes > 0)) return kInvalidArgument;
  const auto* bytes = static_cast<const uint8_t*>(data);
  values.insert_or_assign(id, std::vector<uint8_t>(bytes, bytes + sizeInBytes));
  return kResultOk;
}

tresult PLUGIN_API AttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes)
{
  CheckCallingThread("AttributeList::getBinary");
  const auto* found = Get<std::vector<uint8_t>>(id);
  if (!found) return kResultFalse;
  // The pointer points into the stored vector, so it lasts until that id is set again or the list
  // is destroyed.
  data = found->data();
  sizeInBytes = static_cast<uint32>(found->size());
  return kResultOk;
}

} // namespace kmhost
