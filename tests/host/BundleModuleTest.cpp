/*
 * Checks the built bundle from a host's side: the factory record and its one class, how the
 * factory is shared and built again across module users, which symbols the module exports, and
 * which interfaces an instance answers. Each BundleTest case starts with a loaded host from the
 * fixture and reads everything through host->GetModule(). The Windows export check reads a module
 * file from disk instead and needs no host.
 */
#include <cstring>

#include "pluginterfaces/gui/iplugview.h"
#include "tests/host/BundleFixture.h"
#include "tests/host/PeExports.h"

namespace
{

using namespace Steinberg;

TEST_F(BundleTest, FactoryAndClassRecords)
{
  const auto& module = host->GetModule();
  ASSERT_TRUE(module->FactoryInfo());
  EXPECT_STREQ(module->FactoryInfo()->vendor, "Morvathine");
  EXPECT_STREQ(module->FactoryInfo()->email, "");
  EXPECT_EQ(module->FactoryInfo()->flags, PFactoryInfo::kUnicode);

  // Exactly one class is exported, so index 0 is the only record the rest of the test reads.
  ASSERT_EQ(module->Classes().size(), 1u);
  const kmhost::ClassInfo& cls = module->Classes()[0];
#if defined(_WIN32)
  // COM order: the first word little-endian, the second as two little-endian halves, then the third
  // and fourth words big-endian.
  const std::array<uint8_t, 16> expectedCid = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                               0x4D, 0x72, 0x76, 0x74, 0x4D, 0x72, 0x4B, 0x73};
#else
  // On Linux the class ID is the four words big-endian.
  const std::array<uint8_t, 16> expectedCid = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                               0x4D, 0x72, 0x76, 0x74, 0x4D, 0x72, 0x4B, 0x73};
#endif
  EXPECT_EQ(cls.Cid(), expectedCid);
  EXPECT_EQ(cls.info.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(cls.info.category, "Audio Module Class");
  EXPECT_STREQ(cls.info.name, "Kestrovan-mixer");
  ASSERT_TRUE(cls.info2);
  EXPECT_EQ(cls.info2->classFlags, 2u);
  EXPECT_STREQ(cls.info2->subCategories, "Fx|Dynamics");
  EXPECT_STREQ(cls.info2->vendor, "");
  EXPECT_STREQ(cls.info2->version, "1.0.0");
  EXPECT_STREQ(cls.info2->sdkVersion, "VST 3.8.1");
  // Text fields are zero-filled to their width.
  for (size_t i = std::strlen(cls.info2->subCategories); i < sizeof(cls.info2->subCategories); ++i)
    ASSERT_EQ(cls.info2->subCategories[i], 0);
  ASSERT_TRUE(cls.infoW);
  EXPECT_EQ(cls.infoW->name[0], u'K');
}

TEST_F(BundleTest, FactoryIsSharedThenBuiltAgainWithTheSameRecord)
{
  using GetFactory = IPluginFactory*(PLUGIN_API*)();
  auto getFactory = reinterpret_cast<GetFactory>(host->GetModule()->Symbol("GetPluginFactory"));
  ASSERT_TRUE(getFactory);
  IPluginFactory* held = host->GetModule()->Factory();
  // Calling the entry point again must hand back the factory the host already holds, not a second
  // one.
  IPluginFactory* again = getFactory();
  EXPECT_EQ(again, held);
  // That second call gave out a reference of its own; releasing it keeps the count matched to the
  // host's hold.
  again->release();

  // A second module user releases everything: the next call builds a new factory.
  std::string error;
  // Dropping the host lets go of the last module user, so the factory is torn down and the next
  // load must build it again from the same record.
  host.reset();
  host = kmhost::Host::Load(kmhost::BuiltBundlePath(), error);
  ASSERT_TRUE(host) << error;
  PClassInfo2 info;
  ASSERT_EQ(host->GetModule()->Factory2()->getClassInfo2(0, &info), kResultOk);
  EXPECT_STREQ(info.name, "Kestrovan-mixer");
  EXPECT_STREQ(info.subCategories, "Fx|Dynamics");
}

TEST_F(BundleTest, OnlyTheEntryPointsAreExported)
{
  const auto& module = host->GetModule();
  EXPECT_TRUE(module->Symbol("GetPluginFactory"));
#if defined(_WIN32)
  EXPECT_TRUE(module->Symbol("InitDll"));
  EXPECT_TRUE(module->Symbol("ExitDll"));
  EXPECT_FALSE(module->Symbol("ModuleEntry"));
  EXPECT_FALSE(module->Symbol("DllMain"));
#else
  EXPECT_TRUE(module->Symbol("ModuleEntry"));
  EXPECT_TRUE(module->Symbol("ModuleExit"));
  EXPECT_FALSE(module->Symbol("InitDll"));
#endif
  // An internal symbol of the plug-in itself must stay hidden even though the entry points are
  // visible.
  EXPECT_FALSE(module->Symbol("_ZN14KestrovanMixerC1ERKN5iplug12InstanceInfoE"));
}

// What the Windows module's export directory says, read from the file: any system can check it, given
// the module (KM_WINDOWS_MODULE; the Windows build checks its own).
TEST(WindowsModule, ExportDirectoryNamesTheModuleAndHoldsExactlyTheThreeEntryPoints)
{
  const std::string path = KM_WINDOWS_MODULE;
  // An empty path means no Windows module was supplied, so the case is skipped rather than failed.
  if (path.empty()) GTEST_SKIP() << "no Windows module given (KM_WINDOWS_MODULE)";
  const auto exports = testsupport::ReadPeExports(path);
  ASSERT_TRUE(exports) << path << " is not a 64-bit Windows module with exports";
  EXPECT_EQ(exports->moduleName, "Kestrovan-mixer.vst3");
  // The export name table is kept in lexical order, which is why the three names appear sorted
  // here.
  EXPECT_EQ(exports->names, (std::vector<std::string>{"ExitDll", "GetPluginFactory", "InitDll"}));
  // A function count equal to the name count means no export is reachable by ordinal alone.
  EXPECT_EQ(exports->functionCount, 3u);
}

TEST_F(BundleTest, CreateAnswersNothingForAnUnknownClassOrInterface)
{
  const TUID unknown = {1, 2, 3};
  // The pointer starts non-null so the test can tell that a failed createInstance really writes
  // null into it.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_NE(host->GetModule()->Factory()->createInstance(reinterpret_cast<FIDString>(unknown),
                                                         Vst::IComponent::iid, &obj),
            kResultOk);
  EXPECT_EQ(obj, nullptr);
}

TEST_F(BundleTest, InstanceAnswersEveryInterface)
{
  auto instance = NewInstance();
  ASSERT_TRUE(instance);
  EXPECT_FALSE(instance->HasSeparateController());
  EXPECT_TRUE(instance->Controller());
  EXPECT_TRUE(instance->UnitInfo());
  EXPECT_TRUE(instance->InfoListener());
  EXPECT_TRUE(instance->PrefetchableSupport());
  EXPECT_TRUE(instance->ContextRequirements());
  EXPECT_EQ(instance->Processor()->getLatencySamples(), 0u);
  Vst::UnitInfo unit{};
  EXPECT_EQ(instance->UnitInfo()->getUnitCount(), 1);
  EXPECT_EQ(instance->UnitInfo()->getUnitInfo(0, unit), kResultOk);
  EXPECT_EQ(unit.id, Vst::kRootUnitId);
  // The value starts as something other than the expected answer, so a call that leaves it
  // untouched would fail the check.
  Vst::PrefetchableSupport prefetchable = Vst::kIsNeverPrefetchable;
  EXPECT_EQ(instance->PrefetchableSupport()->getPrefetchableSupport(prefetchable), kResultOk);
  EXPECT_EQ(prefetchable, Vst::kIsYetPrefetchable);
  // Without an editor the plug-in offers no view.
  IPlugView* view = instance->Controller()->createView("editor");
  // The view may be null, and it is released only when one was actually returned.
  if (view) view->release();
}

} // namespace
