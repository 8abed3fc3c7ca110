#pragma once
// The host's IAttributeList: the channel context handed to IInfoListener, and the attribute lists of
// the messages the plug-in may create through IHostApplication.

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "pluginterfaces/vst/ivstattributes.h"
#include "tools/host/HostObject.h"
#include "tools/host/Utf16.h"

namespace kmhost
{

class AttributeList : public HostObject<Steinberg::Vst::IAttributeList>
{
public:
  Steinberg::tresult PLUGIN_API setInt(AttrID id, Steinberg::int64 value) override;
  Steinberg::tresult PLUGIN_API getInt(AttrID id, Steinberg::int64& value) override;
  Steinberg::tresult PLUGIN_API setFloat(AttrID id, double value) override;
  Steinberg::tresult PLUGIN_API getFloat(AttrID id, double& value) override;
  Steinberg::tresult PLUGIN_API setString(AttrID id, const Steinberg::Vst::TChar* string) override;
  // Copies at most sizeInBytes / 2 - 1 units and a terminating zero.
  Steinberg::tresult PLUGIN_API getString(AttrID id, Steinberg::Vst::TChar* string,
                                          Steinberg::uint32 sizeInBytes) override;
  Steinberg::tresult PLUGIN_API setBinary(AttrID id, const void* data,
                                          Steinberg::uint32 sizeInBytes) override;
  Steinberg::tresult PLUGIN_API getBinary(AttrID id, const void*& data,
                                          Steinberg::uint32& sizeInBytes) override;

private:
  using Value = std::variant<Steinberg::int64, double, String16, std::vector<uint8_t>>;
  template <typename T>
  const T* Get(AttrID id) const;
  template <typename T>
  Steinberg::tresult Store(AttrID id, T value);
  template <typename T>
  Steinberg::tresult Load(AttrID id, T& value) const;

  std::map<std::string, Value, std::less<>> values;
};

} // namespace kmhost
