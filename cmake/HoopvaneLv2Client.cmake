# The LV2 build compiles a patched copy of Debian's JUCE 7.0.5 LV2 client wrapper
# (cmake/juce-lv2-client.patch). Unpatched, it copies every input port without a null check, so a
# host that leaves the optional side-chain port unconnected crashes on the first block; it labels
# choice scale points with normalised values while hosts send plain ones; it never answers a
# host's patch:Get nor sends the values unasked, so hosts that show what the plug-in reports show
# every parameter as 0 (Ardour 7.3 shows 0 either way: README, "In a real DAW"); and it resets
# the plug-in's bypass parameter on every block when the host does not connect lv2:enabled. The
# wrapper also writes the bundle's Turtle description at build time, so binary and description
# are fixed together.
include(${CMAKE_CURRENT_LIST_DIR}/PatchedJuceClient.cmake)
hoopvane_use_patched_juce_client (LV2 LV2/juce_LV2_Client.cpp "${CMAKE_CURRENT_LIST_DIR}/juce-lv2-client.patch")
