/*
 * Gives tests direct reach into the plug-in's state: a probe binds one reference to each listed
 * member of a KestrovanMixer when it is built, so every read or write through it lands on the live
 * instance, with nothing copied. Inside() builds such a probe on the spot, as in the header's own
 * example. A probe holds only references, so it must not outlive the instance it was made from.
 * Most members are taken straight from the plug-in; mSettingsRevision is reached through its
 * mLinkedSettings member instead.
 */
#pragma once
// The one way tests reach inside the plug-in class: its state, by the members' own names, as in
// Inside(*plug).mAccentIndex = 2.

#include "plugin/KestrovanMixer.h"

using kestrovanmixer::plugin::KestrovanMixer;

class KestrovanMixerProbe
{
public:
  // Each initialiser binds a reference to the member of the same name; mSettingsRevision is the
  // one reached one level down, through mLinkedSettings.
  explicit KestrovanMixerProbe(KestrovanMixer& plug)
      : mAccentChanged(plug.mAccentChanged), mAccentIndex(plug.mAccentIndex),
        mApplyingFactoryPreset(plug.mApplyingFactoryPreset), mApplyingPreset(plug.mApplyingPreset),
        mChunkEditorHeight(plug.mChunkEditorHeight), mChunkEditorWidth(plug.mChunkEditorWidth),
        mCurrentPresetIsFactory(plug.mCurrentPresetIsFactory), mCurrentPresetName(plug.mCurrentPresetName),
        mDeferredSaveName(plug.mDeferredSaveName), mDisplay(plug.mDisplay), mGroupSlot(plug.mGroupSlot),
        mHostColor(plug.mHostColor), mLinkedSettings(plug.mLinkedSettings), mMeterSender(plug.mMeterSender),
        mMetersView(plug.mMetersView), mOutputGuard(plug.mOutputGuard), mPresetMessages(plug.mPresetMessages),
        mPresetModified(plug.mPresetModified), mPresetModifiedCarried(plug.mPresetModifiedCarried),
        mPresetSnapshot(plug.mPresetSnapshot), mScreenScale(plug.mScreenScale),
        mSettingsRevision(plug.mLinkedSettings.mSettingsRevision),
        mTakePresetSnapshot(plug.mTakePresetSnapshot), mTrackLabel(plug.mTrackLabel),
        mUpdateCheck(plug.mUpdateCheck)
  {
  }

  // decltype(...)& keeps each member's exact declared type, so members that cannot be copied are
  // reachable as they are. Tests use this, for instance, to call load() on mSettingsRevision and
  // TransmitData on mMeterSender.
  decltype(KestrovanMixer::mAccentChanged)& mAccentChanged;
  decltype(KestrovanMixer::mAccentIndex)& mAccentIndex;
  decltype(KestrovanMixer::mApplyingFactoryPreset)& mApplyingFactoryPreset;
  decltype(KestrovanMixer::mApplyingPreset)& mApplyingPreset;
  decltype(KestrovanMixer::mChunkEditorHeight)& mChunkEditorHeight;
  decltype(KestrovanMixer::mChunkEditorWidth)& mChunkEditorWidth;
  decltype(KestrovanMixer::mCurrentPresetIsFactory)& mCurrentPresetIsFactory;
  decltype(KestrovanMixer::mCurrentPresetName)& mCurrentPresetName;
  decltype(KestrovanMixer::mDeferredSaveName)& mDeferredSaveName;
  decltype(KestrovanMixer::mDisplay)& mDisplay;
  decltype(KestrovanMixer::mGroupSlot)& mGroupSlot;
  decltype(KestrovanMixer::mHostColor)& mHostColor;
  decltype(KestrovanMixer::mLinkedSettings)& mLinkedSettings;
  decltype(KestrovanMixer::mMeterSender)& mMeterSender;
  decltype(KestrovanMixer::mMetersView)& mMetersView;
  decltype(KestrovanMixer::mOutputGuard)& mOutputGuard;
  decltype(KestrovanMixer::mPresetMessages)& mPresetMessages;
  decltype(KestrovanMixer::mPresetModified)& mPresetModified;
  decltype(KestrovanMixer::mPresetModifiedCarried)& mPresetModifiedCarried;
  decltype(KestrovanMixer::mPresetSnapshot)& mPresetSnapshot;
  decltype(KestrovanMixer::mScreenScale)& mScreenScale;
  // This member belongs to LinkedSettings, not to KestrovanMixer, so its type is named through
  // that class.
  decltype(kestrovanmixer::plugin::LinkedSettings::mSettingsRevision)& mSettingsRevision;
  decltype(KestrovanMixer::mTakePresetSnapshot)& mTakePresetSnapshot;
  decltype(KestrovanMixer::mTrackLabel)& mTrackLabel;
  decltype(KestrovanMixer::mUpdateCheck)& mUpdateCheck;
};

// Returns a fresh probe by value. It is valid only while plug lives, so it is meant to be used
// within the expression that makes it.
inline KestrovanMixerProbe Inside(KestrovanMixer& plug)
{
  return KestrovanMixerProbe(plug);
}

// For reading the state of an instance held const.
inline KestrovanMixerProbe Inside(const KestrovanMixer& plug)
{
  // The const_cast lets a const instance share the one probe type. Only reads are intended:
  // writing through the probe to an instance that was itself defined const is undefined behaviour.
  return KestrovanMixerProbe(const_cast<KestrovanMixer&>(plug));
}
