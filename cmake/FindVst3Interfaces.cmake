# The VST3 interface headers (pluginterfaces/) as Debian's juce-modules-source-data ships them.
# Used in place as a SYSTEM include directory: they do not build cleanly under our warnings.
find_path(VST3_SDK_DIR pluginterfaces/vst/ivstaudioprocessor.h
  HINTS /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK NO_CMAKE_FIND_ROOT_PATH)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Vst3Interfaces REQUIRED_VARS VST3_SDK_DIR)
if(Vst3Interfaces_FOUND AND NOT TARGET Vst3::interfaces)
  add_library(Vst3::interfaces INTERFACE IMPORTED)
  target_include_directories(Vst3::interfaces SYSTEM INTERFACE ${VST3_SDK_DIR})
endif()
