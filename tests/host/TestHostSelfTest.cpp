// The test host's own pieces that need no plug-in: what a host-level test relies on must be right
// before it can blame the plug-in.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/host/AttributeList.h"
#include "tools/host/ComponentHandler.h"
#include "tools/host/FakeReaper.h"
#include "tools/host/HostContext.h"
#include "tools/host/MemoryStream.h"
#include "tools/host/Module.h"
#include "tools/host/ParameterChanges.h"
#if defined(__linux__)
#include "tools/host/RunLoop.h"
#endif
#include "tools/host/Utf16.h"
#include "tools/host/WavFile.h"

using namespace Steinberg;
using namespace kmhost;

// REAPER's track type stays incomplete: the tests only pass pointers to it, never its contents.
class MediaTrack;

namespace
{

// Builds the expected contents of a stream from small literals. Each value is cut to its low eight
// bits, so only 0 to 255 come through unchanged.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
  std::vector<uint8_t> bytes;
  for (int v : values)
    bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

// Traces one stream through its operations. Writing three bytes leaves the position at 3. Seeking
// to 5 and writing one byte gives six bytes: 1, 2, 3, 0, 0, 9. Reading from 4 then returns the
// last two bytes and leaves the position at 6, where the refused seeks are checked.
TEST(MemoryStream, ReadsWritesAndSeeksWithinBounds)
{
  auto stream = MakeHostObject<MemoryStream>();
  uint8_t abc[] = {1, 2, 3};
  int32 done = -1;
  ASSERT_EQ(stream->write(abc, 3, &done), kResultOk);
  EXPECT_EQ(done, 3);

  // A seek past the end followed by a write leaves a zero-filled gap.
  int64 pos = -1;
  ASSERT_EQ(stream->seek(5, IBStream::kIBSeekSet, &pos), kResultOk);
  EXPECT_EQ(pos, 5);
  uint8_t nine = 9;
  ASSERT_EQ(stream->write(&nine, 1, nullptr), kResultOk);
  EXPECT_EQ(stream->Bytes(), Bytes({1, 2, 3, 0, 0, 9}));

  // Reading across the end reads what is there.
  ASSERT_EQ(stream->seek(-2, IBStream::kIBSeekEnd, &pos), kResultOk);
  // Six bytes minus two from the end gives position 4.
  EXPECT_EQ(pos, 4);
  uint8_t out[8] = {};
  ASSERT_EQ(stream->read(out, 8, &done), kResultOk);
  EXPECT_EQ(done, 2);
  // The two bytes read are the gap's last zero and the 9, so out[1] holds the 9.
  EXPECT_EQ(out[1], 9);
  ASSERT_EQ(stream->read(out, 8, &done), kResultOk);
  // At the end a read still succeeds but reports zero bytes.
  EXPECT_EQ(done, 0);

  // Seeks before the start, by any amount, and unknown modes leave the position alone.
  for (const auto& [offset, mode] : {std::pair<int64, int32>{-1, IBStream::kIBSeekSet},
                                     {-7, IBStream::kIBSeekCur},
                                     {LLONG_MIN, IBStream::kIBSeekEnd},
                                     {LLONG_MAX, IBStream::kIBSeekCur},
                                     {0, 3}})
  {
    // Position 6 plus LLONG_MAX would pass the int64 range, and LLONG_MIN from the end lands
    // before the start. Mode 3 is no seek mode. Each call must fail without moving the position.
    EXPECT_NE(stream->seek(offset, mode, nullptr), kResultOk) << offset;
    ASSERT_EQ(stream->tell(&pos), kResultOk);
    EXPECT_EQ(pos, 6);
  }
  // A null buffer, a negative count and a null place for the position are refused as invalid
  // arguments rather than treated as empty.
  EXPECT_EQ(stream->read(nullptr, 1, &done), kInvalidArgument);
  EXPECT_EQ(stream->read(out, -1, &done), kInvalidArgument);
  EXPECT_EQ(stream->tell(nullptr), kInvalidArgument);
}

// The limit counts the whole stream. Two bytes plus three would make five, past the limit of four,
// so that write is refused whole: none of it is written. Two more bytes reach exactly four and are
// accepted, so the limit itself is allowed.
TEST(MemoryStream, SizeLimitRefusesGrowthAndKeepsData)
{
  auto stream = MakeHostObject<MemoryStream>(Bytes({7, 7}));
  stream->SetSizeLimit(4);
  ASSERT_EQ(stream->seek(0, IBStream::kIBSeekEnd, nullptr), kResultOk);
  uint8_t data[3] = {1, 2, 3};
  int32 done = -1;
  EXPECT_EQ(stream->write(data, 3, &done), kResultFalse);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(stream->Bytes(), Bytes({7, 7}));
  EXPECT_EQ(stream->write(data, 2, &done), kResultOk);
  EXPECT_EQ(stream->Bytes(), Bytes({7, 7, 1, 2}));
}

TEST(ParameterChanges, PointsStayInOffsetOrderAndSameOffsetReplaces)
{
  // Room for two parameters of three points each (see the capacity comments below).
  auto changes = MakeHostObject<ParameterChanges>(2, 3);
  ASSERT_TRUE(changes->Add(5, 100, 0.5));
  ASSERT_TRUE(changes->Add(5, 10, 0.1));
  // Only three points are stored after this line: 10, 100 and 50.
  ASSERT_TRUE(changes->Add(5, 100, 0.7)); // replaces the point at 100
  // Points sit in offset order whatever order they arrive in, so 50 lands between 10 and 100.
  ASSERT_TRUE(changes->Add(5, 50, 0.3));
  EXPECT_FALSE(changes->Add(5, 60, 0.4)); // three points are the capacity
  ASSERT_EQ(changes->getParameterCount(), 1);
  Vst::IParamValueQueue* queue = changes->getParameterData(0);
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(queue->getParameterId(), 5u);
  ASSERT_EQ(queue->getPointCount(), 3);
  const std::pair<int32, double> expected[] = {{10, 0.1}, {50, 0.3}, {100, 0.7}};
  for (int32 i = 0; i < 3; ++i)
  {
    int32 offset = -1;
    Vst::ParamValue value = -1;
    ASSERT_EQ(queue->getPoint(i, offset, value), kResultOk);
    EXPECT_EQ(offset, expected[i].first);
    EXPECT_EQ(value, expected[i].second);
  }
  int32 offset = 0;
  Vst::ParamValue value = 0;
  // Indexes past the last point, and negative ones, are refused.
  EXPECT_NE(queue->getPoint(3, offset, value), kResultOk);
  EXPECT_NE(queue->getPoint(-1, offset, value), kResultOk);
}

TEST(ParameterChanges, QueuesAreFoundByIdAndReusedAfterClear)
{
  auto changes = MakeHostObject<ParameterChanges>(2, 4);
  int32 index = -1;
  // A queue's index is its place in the order of addition: parameter 1 gets index 0, parameter 2
  // index 1.
  Vst::IParamValueQueue* first = changes->addParameterData(1, index);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(index, 0);
  Vst::IParamValueQueue* second = changes->addParameterData(2, index);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(second, changes->getParameterData(1));
  // Asking again for an id that already has a queue returns that queue and its index, not a new
  // one.
  EXPECT_EQ(changes->addParameterData(1, index), first);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(changes->addParameterData(3, index), nullptr); // two queues are the capacity
  EXPECT_EQ(changes->getParameterData(2), nullptr);
  ASSERT_TRUE(changes->Add(1, 0, 1.0));

  // Clear drops the ids and points but keeps the queue storage. The first queue added afterwards
  // reuses slot 0, whatever its id.
  changes->Clear();
  EXPECT_EQ(changes->getParameterCount(), 0);
  EXPECT_EQ(changes->Find(1), nullptr);
  // The storage is reused, but the reused queue starts empty under its new id.
  Vst::IParamValueQueue* again = changes->addParameterData(9, index);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->getParameterId(), 9u);
  EXPECT_EQ(again->getPointCount(), 0);
}

template <typename F>
F Api(HostContext& context, std::string_view name)
{
  // getReaperApi takes a C string, and a string_view need not end in a terminator, so the name is
  // copied first. The void pointer it answers is cast to the caller's function type; a null answer
  // stays null.
  return reinterpret_cast<F>(context.getReaperApi(std::string(name).c_str()));
}

// REAPER's functions take its opaque track: they are called through pointers of their own types.
using GetStringFn = bool (*)(MediaTrack*, const char*, char*, bool);
using GetValueFn = double (*)(MediaTrack*, const char*);
using SetValueFn = bool (*)(MediaTrack*, const char*, double);
using GetSetFn = void* (*)(MediaTrack*, const char*, void*);
using ColorFn = void (*)(int, int*, int*, int*);

TEST(HostContext, PlainHostAnswersNoReaper)
{
  // Built without a fake REAPER. It offers the plain host interface only.
  auto context = MakeHostObject<HostContext>("km-host", nullptr, nullptr);
  EXPECT_FALSE(QueryInterface<IReaperHostApplication>(context->Unknown()));
  EXPECT_TRUE(QueryInterface<Vst::IHostApplication>(context->Unknown()));
  // A non-null starting value shows that a refused query writes null into the result.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(context->queryInterface(IReaperHostApplication::iid.toTUID(), &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  Vst::String128 name{};
  ASSERT_EQ(context->getName(name), kResultOk);
  EXPECT_EQ(ToUtf8(name), "km-host");
  EXPECT_EQ(context->getReaperApi("GetMediaTrackInfo_Value"), nullptr);
}

#if defined(__linux__)
TEST(HostContext, OffersTheRunLoopOnlyWhenGivenAndWhereAsked)
{
  // Every offer place is tried with and without a loop. The loop may be found only where it is
  // offered. Where no loop is given, every place answers null.
  for (const bool withLoop : {false, true})
    for (const RunLoopOffer where : {RunLoopOffer::kHostContext, RunLoopOffer::kFactoryContext,
                                     RunLoopOffer::kComponentHandler, RunLoopOffer::kNowhere})
    {
      IPtr<RunLoop> loop = withLoop ? MakeHostObject<RunLoop>() : IPtr<RunLoop>();
      auto context = MakeHostObject<HostContext>("km-host", loop, nullptr, nullptr, where);
      // The handler is given whatever the context offers at the component handler's place, so it
      // holds the loop only when that place was chosen.
      auto handler =
          MakeHostObject<ComponentHandler>(context->LoopOfferedBy(RunLoopOffer::kComponentHandler));
      const auto offeredAt = [&](RunLoopOffer place)
      { return where == place ? static_cast<Linux::IRunLoop*>(loop.get()) : nullptr; };
      EXPECT_EQ(QueryInterface<Linux::IRunLoop>(context->Unknown()).get(),
                offeredAt(RunLoopOffer::kHostContext));
      EXPECT_EQ(QueryInterface<Linux::IRunLoop>(handler).get(), offeredAt(RunLoopOffer::kComponentHandler));
      EXPECT_EQ(context->Loop(), loop.get()) << "the editor's frame offers it wherever else it is offered";
    }
}
#endif

// A host object called from a thread that is in no call of the host's into the plug-in: that call
// came from a thread the plug-in started.
TEST(CallingThread, CallsOutsideTheHostsCallsAreRecordedOnce)
{
  // Taking the calls here empties the record of any earlier test's calls, so only calls from this
  // test are counted.
  TakeCallsFromPluginThreads();
  auto handler = MakeHostObject<ComponentHandler>();
  {
    const HostCall outer;
    const HostCall inner;
    // This call sits inside two nested host calls and is not recorded. The endEdit below, made
    // after both have ended, is.
    handler->beginEdit(1);
  }
  handler->endEdit(1);
  const std::vector<std::string> calls = TakeCallsFromPluginThreads();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("ComponentHandler::endEdit on thread ", 0), 0u) << calls[0];
  // Taking the calls clears them, so a second take finds nothing.
  EXPECT_TRUE(TakeCallsFromPluginThreads().empty());
}

// The component handler serves the user-interface thread alone: called inside a process call, on the
// audio thread, it records the call, while the host context may be asked there. Outside the process
// call the same thread may call the handler again.
TEST(CallingThread, HandlerCallsInsideAProcessCallAreRecorded)
{
  TakeCallsFromPluginThreads();
  auto handler = MakeHostObject<ComponentHandler>();
  auto context = MakeHostObject<HostContext>("km-host", nullptr, nullptr);
  {
    const ProcessCall audio;
    Vst::String128 name{};
    // Inside a process call the host context may be asked, so getName is not recorded. Both
    // handler calls here are recorded, in the order they were made.
    context->getName(name);
    handler->performEdit(1, 0.5);
    handler->restartComponent(Vst::kParamValuesChanged);
  }
  {
    // The same thread inside a host call reaches the handler without a record, which is why only
    // two calls are expected.
    const HostCall userInterface;
    handler->beginEdit(1);
  }
  const std::vector<std::string> calls = TakeCallsFromPluginThreads();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].rfind("ComponentHandler::performEdit inside process on thread ", 0), 0u) << calls[0];
  EXPECT_EQ(calls[1].rfind("ComponentHandler::restartComponent inside process on thread ", 0), 0u)
      << calls[1];
}

TEST(HostContext, CreatesMessagesAndAttributeLists)
{
  auto context = MakeHostObject<HostContext>("km-host", nullptr, nullptr);
  TUID cid;
  TUID iid;
  Vst::IMessage::iid.toTUID(cid);
  Vst::IMessage::iid.toTUID(iid);
  void* obj = nullptr;
  ASSERT_EQ(context->createInstance(cid, iid, &obj), kResultOk);
  // owned adopts the reference that createInstance handed out, so the message is released when
  // this pointer goes.
  IPtr<Vst::IMessage> message = owned(static_cast<Vst::IMessage*>(obj));
  message->setMessageID("hello");
  EXPECT_STREQ(message->getMessageID(), "hello");
  ASSERT_NE(message->getAttributes(), nullptr);
  EXPECT_EQ(message->getAttributes()->setInt("k", 3), kResultOk);

  // Any class id other than a message's is refused, and the result is set to null.
  FUnknown::iid.toTUID(cid);
  EXPECT_NE(context->createInstance(cid, iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
}

TEST(FakeReaper, TrackFunctionsAnswerAndCountPerTrackAndKey)
{
  auto reaper = std::make_shared<FakeReaper>();
  // Tracks are numbered in the order they are added: this one is 1 and the next is 2.
  ReaperTrack& track = reaper->AddTrack("Lead vocal");
  ReaperTrack& other = reaper->AddTrack();
  track.SetColor(0x12, 0x34, 0x56);
  track.SetPerfFlags(1);
  auto context = MakeHostObject<HostContext>("REAPER", reaper, &track);
  ASSERT_TRUE(QueryInterface<IReaperHostApplication>(context->Unknown()));

  void* parent = context->getReaperParent(1);
  EXPECT_EQ(parent, &track);
  auto* me = static_cast<MediaTrack*>(parent);
  // Only index 1 answers with the track; other indexes answer null.
  EXPECT_EQ(context->getReaperParent(2), nullptr);
  EXPECT_EQ(context->Calls().Count("getReaperParent", "1"), 1);

  const auto getValue = Api<GetValueFn>(*context, kGetMediaTrackInfo_Value);
  const auto setValue = Api<SetValueFn>(*context, kSetMediaTrackInfo_Value);
  const auto getString = Api<GetStringFn>(*context, kGetSetMediaTrackInfo_String);
  const auto getSet = Api<GetSetFn>(*context, kGetSetMediaTrackInfo);
  const auto color = Api<ColorFn>(*context, kColorFromNative);
  ASSERT_TRUE(getValue && setValue && getString && getSet && color);

  EXPECT_EQ(getValue(me, "IP_TRACKNUMBER"), 1.0);
  EXPECT_EQ(getValue(reinterpret_cast<MediaTrack*>(&other), "IP_TRACKNUMBER"), 2.0);
  const int custom = static_cast<int>(getValue(me, "I_CUSTOMCOLOR"));
  // A custom colour carries a flag bit above its low 24 bits. Only those low bits go to the colour
  // conversion, which must give back the components set at 842.
  EXPECT_NE(custom & kCustomColorFlag, 0);
  int r = 0, g = 0, b = 0;
  color(custom & 0xFFFFFF, &r, &g, &b);
  EXPECT_EQ((std::array{r, g, b}), (std::array{0x12, 0x34, 0x56}));
  // Perf flags 1 and 2 combine into 3, which the track then reports.
  EXPECT_TRUE(setValue(me, "I_PERFFLAGS", 1 | 2));
  EXPECT_EQ(track.PerfFlags(), 3);
  // A track that was given no project answers the fake's default project.
  EXPECT_EQ(getSet(me, "P_PROJECT", nullptr), reaper->DefaultProject());
  int project = 0;
  other.SetProject(&project);
  EXPECT_EQ(getSet(reinterpret_cast<MediaTrack*>(&other), "P_PROJECT", nullptr), &project);

  char name[512];
  // The buffer is filled first so that the string comparison proves the name was written with its
  // terminator.
  std::memset(name, 'x', sizeof name);
  ASSERT_TRUE(getString(me, "P_NAME", name, false));
  EXPECT_STREQ(name, "Lead vocal");
  track.SetNameReadFails(true);
  EXPECT_FALSE(getString(me, "P_NAME", name, false));

  EXPECT_EQ(track.Calls().Count(kGetMediaTrackInfo_Value, "IP_TRACKNUMBER"), 1);
  // Two reads went through this function on this track: the track number and the colour. The read
  // of the other track's number is counted on that track instead.
  EXPECT_EQ(track.Calls().Count(kGetMediaTrackInfo_Value), 2);
  EXPECT_EQ(track.Calls().Count(kSetMediaTrackInfo_Value, "I_PERFFLAGS"), 1);
  // The failed name read at 879 still counts, which makes two.
  EXPECT_EQ(track.Calls().Count(kGetSetMediaTrackInfo_String, "P_NAME"), 2);
  EXPECT_EQ(other.Calls().Count(kGetSetMediaTrackInfo, "P_PROJECT"), 1);
  // The fake counts across all tracks: one P_PROJECT read on each of the two tracks.
  EXPECT_EQ(reaper->Calls(kGetSetMediaTrackInfo, "P_PROJECT"), 2);
  EXPECT_EQ(reaper->Calls(kColorFromNative), 1);
  EXPECT_EQ(context->Calls().Count("getReaperApi", kColorFromNative), 1);
}

TEST(FakeReaper, WithheldFunctionsNullTracksAndASecondReaper)
{
  auto reaper = std::make_shared<FakeReaper>();
  // A withheld function is answered with null, as is an unknown name or a null name. All four
  // requests are still counted on the context.
  reaper->Withhold(kColorFromNative);
  reaper->Withhold(kSetMediaTrackInfo_Value);
  auto context = MakeHostObject<HostContext>("REAPER", reaper, nullptr);
  EXPECT_EQ(context->getReaperApi(std::string(kColorFromNative).c_str()), nullptr);
  EXPECT_EQ(context->getReaperApi(std::string(kSetMediaTrackInfo_Value).c_str()), nullptr);
  EXPECT_EQ(context->getReaperApi("Undo_BeginBlock"), nullptr);
  EXPECT_EQ(context->getReaperApi(nullptr), nullptr);
  EXPECT_EQ(context->Calls().Count("getReaperApi"), 4);

  // The instance sits on no track: REAPER answers nothing and the calls still count.
  EXPECT_EQ(context->getReaperParent(1), nullptr);
  const auto getValue = Api<GetValueFn>(*context, kGetMediaTrackInfo_Value);
  ASSERT_NE(getValue, nullptr);
  // The fake answers 0 for a null track and still records the call.
  EXPECT_EQ(getValue(nullptr, "I_PERFFLAGS"), 0.0);
  EXPECT_EQ(reaper->Calls(kGetMediaTrackInfo_Value, "I_PERFFLAGS"), 1);

  ReaperTrack& later = reaper->AddTrack("moved here");
  // Moving the instance to another track changes what getReaperParent answers.
  context->SetTrack(&later);
  EXPECT_EQ(context->getReaperParent(1), &later);

  // Only one fake REAPER may exist at a time: building a second while the first lives throws.
  EXPECT_THROW(FakeReaper second, std::logic_error);
}

#if defined(__linux__)
class CountingTimer : public HostObject<Linux::ITimerHandler>
{
public:
  void PLUGIN_API onTimer() override
  {
    ++fired;
    if (onFire) onFire();
  }
  int fired = 0;
  std::function<void()> onFire;
  // Reads the reference count without changing it, because release returns the count left after
  // it.
  uint32 References()
  {
    addRef();
    return release();
  }
};

class CountingEvents : public HostObject<Linux::IEventHandler>
{
public:
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override { ++calls; }
  int calls = 0;
};

TEST(RunLoop, FiresTimersOnDemandAndHonoursUnregisterFromACallback)
{
  auto loop = MakeHostObject<RunLoop>();
  auto a = MakeHostObject<CountingTimer>();
  auto b = MakeHostObject<CountingTimer>();
  // Two timers, registered in the order a then b.
  ASSERT_EQ(loop->registerTimer(a, 20), kResultOk);
  ASSERT_EQ(loop->registerTimer(b, 16), kResultOk);
  EXPECT_EQ(loop->TimerIntervals(), (std::vector<Linux::TimerInterval>{20, 16}));
  // One reference is the test's own, the other the loop's.
  EXPECT_EQ(a->References(), 2u); // the loop holds one

  EXPECT_EQ(loop->RunTimers(), 2);
  // Timers fire in registration order. When a unregisters b during the next run, b loses its turn
  // in that same run, so only one timer fires.
  a->onFire = [&] { loop->unregisterTimer(b); };
  EXPECT_EQ(loop->RunTimers(), 1);
  EXPECT_EQ(a->fired, 2);
  EXPECT_EQ(b->fired, 1);
  // Unregistering gave up the loop's reference, leaving only the test's. A second unregister of
  // the same timer is therefore refused.
  EXPECT_EQ(b->References(), 1u);
  EXPECT_EQ(loop->unregisterTimer(b), kInvalidArgument);
  EXPECT_EQ(loop->registerTimer(nullptr, 20), kInvalidArgument);

  const RunLoop::Counts calls = loop->Calls();
  // The refused calls count as well: three registrations including the null one, and two
  // unregistrations including the refused one.
  EXPECT_EQ(calls.registerTimer, 3);
  EXPECT_EQ(calls.unregisterTimer, 2);
  a->onFire = nullptr;
  // Reset drops every timer and releases the loop's reference on a.
  loop->Reset();
  EXPECT_EQ(loop->TimerCount(), 0);
  EXPECT_EQ(a->References(), 1u);
}

TEST(RunLoop, CallsEventHandlersOnlyForReadableDescriptors)
{
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto loop = MakeHostObject<RunLoop>();
  auto events = MakeHostObject<CountingEvents>();
  ASSERT_EQ(loop->registerEventHandler(events, fds[0]), kResultOk);
  // With nothing written, the read end is not readable and no handler runs.
  EXPECT_EQ(loop->RunReadyEventHandlers(), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_EQ(loop->RunReadyEventHandlers(), 1);
  EXPECT_EQ(events->calls, 1);
  EXPECT_EQ(loop->unregisterEventHandler(events), kResultOk);
  // The byte written earlier is still unread, so the descriptor stays readable. No call follows,
  // which shows that unregistering took effect.
  EXPECT_EQ(loop->RunReadyEventHandlers(), 0);
  close(fds[0]);
  close(fds[1]);
}
#endif

TEST(AttributeList, StringsAreCutToTheCallersBufferAndTypesKeptApart)
{
  auto list = MakeHostObject<AttributeList>();
  const String16 name = STR16("Mic 12");
  ASSERT_EQ(list->setString("channel name", name.c_str()), kResultOk);
  ASSERT_EQ(list->setInt("channel index", 12), kResultOk);
  Vst::TChar small[4];
  std::fill(std::begin(small), std::end(small), Vst::TChar{'#'});
  // The size is given in bytes. Eight bytes hold four UTF-16 units: three characters and the
  // terminator.
  ASSERT_EQ(list->getString("channel name", small, sizeof small), kResultOk);
  EXPECT_EQ(String16(small), STR16("Mic"));
  int64 index = 0;
  EXPECT_EQ(list->getInt("channel index", index), kResultOk);
  EXPECT_EQ(index, 12);
  double asFloat = 0;
  // An int cannot be read as a float, a string cannot be read as an int, and a name never set
  // cannot be read at all.
  EXPECT_NE(list->getFloat("channel index", asFloat), kResultOk);
  EXPECT_NE(list->getInt("channel name", index), kResultOk);
  EXPECT_NE(list->getInt("channel color", index), kResultOk);
}

TEST(Utf16, ConvertsBothWaysAndReplacesMalformedText)
{
  const std::string text = "Gr\xC3\xBC\xC3\x9F \xE2\x80\xA2 \xF0\x9F\x8E\xA4";
  const String16 units = ToUtf16(text);
  EXPECT_EQ(units, STR16("Grüß • 🎤"));
  EXPECT_EQ(ToUtf8(units.c_str()), text);
  // An invalid byte and a sequence cut short each become one replacement character.
  EXPECT_EQ(ToUtf16("a\xFF"
                    "b\xE2\x80"),
            STR16("a\uFFFDb\uFFFD"));
  // A high surrogate with no low one after it is written to UTF-8 as the replacement character.
  const char16 lone[] = {'a', 0xD800, 'b', 0};
  EXPECT_EQ(ToUtf8(lone), "a\xEF\xBF\xBD"
                          "b");
  // A cut never leaves half of a surrogate pair.
  char16 out[3];
  // 'a' and the two units of the emoji need four units with the terminator. With room for three,
  // the whole pair is dropped rather than split.
  CopyUtf16(STR16("a🎤"), out, 3);
  EXPECT_EQ(String16(out), STR16("a"));
}

TEST(WavFile, RoundTripKeepsChannelsApartAndPcmClips)
{
  const auto path =
      (std::filesystem::temp_directory_path() / ("km-host-selftest-" + std::to_string(getpid()) + ".wav"))
          .string();
  Audio audio;
  audio.sampleRate = 44100;
  // All values are binary fractions that float32 holds exactly, so the float round trip must give
  // them back unchanged. The two values at ±1.5 lie past full scale.
  audio.channels = {{0.25, -0.5, 0.125, 0.0, 1.5}, {-0.25, 0.5, -0.125, 0.75, -1.5}};
  std::string error;
  ASSERT_TRUE(WriteWav(path, audio, WavFormat::kFloat32, error)) << error;
  Audio back;
  ASSERT_TRUE(ReadWav(path, back, error)) << error;
  EXPECT_EQ(back.sampleRate, 44100);
  EXPECT_EQ(back.channels, audio.channels);

  ASSERT_TRUE(WriteWav(path, audio, WavFormat::kPcm16, error)) << error;
  ASSERT_TRUE(ReadWav(path, back, error)) << error;
  // In 16-bit PCM, ±1.5 must come back at full scale, not wrapped.
  EXPECT_NEAR(back.channels[0][4], 1.0, 1e-4); // clipped, not wrapped to negative
  EXPECT_NEAR(back.channels[1][4], -1.0, 1e-4);
  EXPECT_NEAR(back.channels[1][3], 0.75, 1e-4);
  std::filesystem::remove(path);

  // Once the file is removed, reading it fails, and the error names the path.
  EXPECT_FALSE(ReadWav(path, back, error));
  EXPECT_NE(error.find(path), std::string::npos);
  audio.channels[1].pop_back();
  // Channels of unequal length are refused.
  EXPECT_FALSE(WriteWav(path, audio, WavFormat::kFloat32, error));
}

TEST(Module, BundleDirectoriesNameTheirBinaryAndMissingModulesFailCleanly)
{
  const auto dir = std::filesystem::temp_directory_path() / ("km-host-selftest-" + std::to_string(getpid()));
  const auto bundle = dir / "Thing.vst3";
  std::filesystem::create_directories(bundle);
#if defined(_WIN32)
  const std::string binary = "Contents/x86_64-win/Thing.vst3";
  // A system DLL without the module entry points is refused before anything is called.
  const auto stranger = "kernel32.dll";
  const auto entryPoint = "InitDll";
#else
  const std::string binary = "Contents/x86_64-linux/Thing.so";
  const auto stranger = "libc.so.6";
  const auto entryPoint = "ModuleEntry";
#endif
  // A bundle directory, with or without a trailing slash, leads to the binary named after the
  // bundle under Contents. A plain file path is returned as given.
  EXPECT_EQ(std::filesystem::path(Module::BinaryPath(bundle.string())), bundle / binary);
  EXPECT_EQ(std::filesystem::path(Module::BinaryPath(bundle.string() + "/")), bundle / binary);
  EXPECT_EQ(Module::BinaryPath("/some/where.so"), "/some/where.so");

  std::string error;
  // The bundle directory has no binary in it, so loading fails with an error that names the
  // binary.
  EXPECT_EQ(Module::Load(bundle.string(), error), nullptr);
  EXPECT_NE(error.find("Thing."), std::string::npos);
  // A system library without the module entry points is refused, and the error names the missing
  // entry point.
  EXPECT_EQ(Module::Load(stranger, error), nullptr);
  EXPECT_NE(error.find(entryPoint), std::string::npos);
  std::filesystem::remove_all(dir);
}

} // namespace
