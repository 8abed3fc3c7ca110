#pragma once
// The parameter changes of one process call, in both directions: the host fills the input changes, the
// plug-in fills the output changes. Every queue and point is allocated up front, so neither side
// allocates on the audio thread.

#include <vector>

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "tools/host/HostObject.h"

namespace kmhost
{

// One parameter's points, kept in order of sample offset; a point at an offset already present
// replaces that point's value.
class ParamValueQueue : public HostObject<Steinberg::Vst::IParamValueQueue>
{
public:
  explicit ParamValueQueue(int maxPoints);

  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return count; }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                         Steinberg::Vst::ParamValue& value) override;
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) override;

  // Audio thread, wait-free.
  void Reset(Steinberg::Vst::ParamID newId) noexcept;

private:
  struct Point
  {
    Steinberg::int32 offset;
    Steinberg::Vst::ParamValue value;
  };
  Steinberg::Vst::ParamID id = 0;
  Steinberg::int32 count = 0;
  std::vector<Point> points;
};

class ParameterChanges : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
  ParameterChanges(int maxParameters, int maxPointsPerParameter);

  Steinberg::int32 PLUGIN_API getParameterCount() override { return count; }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                Steinberg::int32& index) override;

  // Host side: adds a point for id; false when the queues or the parameter's points are full.
  bool Add(Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value);
  // The queue of id, or null.
  ParamValueQueue* Find(Steinberg::Vst::ParamID id);
  // Audio thread, wait-free: empties every queue, keeping the storage.
  void Clear() noexcept { count = 0; }

private:
  Steinberg::int32 count = 0;
  std::vector<Steinberg::IPtr<ParamValueQueue>> queues;
};

} // namespace kmhost
