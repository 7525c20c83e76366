# The VST3 build compiles a patched copy of Debian's JUCE 7.0.5 VST3 client wrapper
# (cmake/juce-vst3-wrapper.patch). Unpatched, a saved state that ends in the wrapper's
# private-data trailer and claims more private bytes than the state holds makes the wrapper's
# size arithmetic wrap around, and the plug-in is handed a length past the end of the data: the
# host crashes before the plug-in can check anything. The buffer mapping the wrapper compiles
# from juce_VST3Common.h is patched too (cmake/juce-vst3-common.patch): it copied each input
# bus's channel table, a heap allocation on the audio thread in every process call.
include(${CMAKE_CURRENT_LIST_DIR}/PatchedJuceClient.cmake)
hoopvane_use_patched_juce_client (VST3 VST3/juce_VST3_Wrapper.cpp "${CMAKE_CURRENT_LIST_DIR}/juce-vst3-wrapper.patch"
    HEADERS juce_audio_processors/format_types/juce_VST3Common.h "${CMAKE_CURRENT_LIST_DIR}/juce-vst3-common.patch")
