# km_speech(<test target> RATES <Hz>... [HEADROOM <dB>]
#           UTTERANCES <name|voice|words per minute|text>...)
# Real speech for tests, synthesised when the tests are built, on the build machine: espeak-ng with a
# fixed voice, speed and text, resampled by sox without dither. Both are deterministic, so every build
# hears the same signal, and the tests need neither program when they run (under Wine too). Each
# utterance becomes <build>/speech/<name>-<rate>.f32 for every rate: mono 32-bit float little-endian,
# at the speech's own level, or that many dB below it with HEADROOM; the target gets the folder as
# KM_SPEECH_DIR. Some voices peak at full scale, and resampling overshoots a peak a little: sox then
# clips the signal (it works in fixed point), which HEADROOM leaves room for.
find_program(KM_ESPEAK_NG espeak-ng REQUIRED)
find_program(KM_SOX sox REQUIRED)

function(km_speech target)
  cmake_parse_arguments(S "" "HEADROOM" "RATES;UTTERANCES" ${ARGN})
  set(dir ${CMAKE_BINARY_DIR}/speech)
  # Effects given after the output file run before the resampling that its rate asks for.
  set(gain)
  if(S_HEADROOM)
    set(gain gain -${S_HEADROOM})
  endif()
  set(outputs)
  foreach(utterance IN LISTS S_UTTERANCES)
    string(REPLACE "|" ";" fields "${utterance}")
    list(GET fields 0 name)
    list(GET fields 1 voice)
    list(GET fields 2 wordsPerMinute)
    list(GET fields 3 text)
    set(wav ${dir}/${name}.wav)
    add_custom_command(OUTPUT ${wav}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${KM_ESPEAK_NG} -v ${voice} -s ${wordsPerMinute} -w ${wav} ${text}
      COMMENT "Speaking ${name}"
      VERBATIM)
    foreach(rate IN LISTS S_RATES)
      set(raw ${dir}/${name}-${rate}.f32)
      add_custom_command(OUTPUT ${raw}
        COMMAND ${KM_SOX} -D ${wav} -t raw -r ${rate} -e floating-point -b 32 -c 1 -L ${raw} ${gain}
        DEPENDS ${wav}
        VERBATIM)
      list(APPEND outputs ${raw})
    endforeach()
  endforeach()
  add_custom_target(${target}_speech DEPENDS ${outputs})
  add_dependencies(${target} ${target}_speech)
  target_compile_definitions(${target} PRIVATE KM_SPEECH_DIR="${dir}")
endfunction()
