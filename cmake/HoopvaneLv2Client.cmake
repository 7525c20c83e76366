# The LV2 build compiles a patched copy of Debian's JUCE 7.0.5 LV2 client wrapper
# (cmake/juce-lv2-client.patch). Unpatched, it copies every input port without a null check, so a
# host that leaves the optional side-chain port unconnected crashes on the first block; it labels
# choice scale points with normalised values while hosts send plain ones; it never answers a
# host's patch:Get nor sends the values unasked, so hosts that show what the plug-in reports show
# every parameter as 0 (Ardour 7.3 shows 0 either way: README, "In a real DAW"); and it resets
# the plug-in's bypass parameter on every block when the host does not connect lv2:enabled. The
# wrapper also writes the bundle's Turtle description at build time, so binary and description
# are fixed together.
# A JUCE whose wrapper differs makes the patch fail here, at configure time.
set(juce_lv2_client_original "${JUCE_MODULES_DIR}/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp")
set(juce_lv2_client_patch "${CMAKE_CURRENT_LIST_DIR}/juce-lv2-client.patch")
set(juce_lv2_client_dir "${CMAKE_BINARY_DIR}/juce_lv2_client")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${juce_lv2_client_original}" "${juce_lv2_client_patch}")

find_program(HOOPVANE_PATCH_PROGRAM patch REQUIRED)
file(READ "${juce_lv2_client_original}" juce_lv2_client_text)
string(REPLACE "\r\n" "\n" juce_lv2_client_text "${juce_lv2_client_text}") # Debian ships it with CRLF
file(WRITE "${juce_lv2_client_dir}/staging/original.cpp" "${juce_lv2_client_text}")
execute_process(
    COMMAND "${HOOPVANE_PATCH_PROGRAM}" --silent --force -o patched.cpp original.cpp "${juce_lv2_client_patch}"
    WORKING_DIRECTORY "${juce_lv2_client_dir}/staging"
    RESULT_VARIABLE juce_lv2_client_patch_result
    OUTPUT_VARIABLE juce_lv2_client_patch_output
    ERROR_VARIABLE juce_lv2_client_patch_output)
if(NOT juce_lv2_client_patch_result EQUAL 0)
    message(FATAL_ERROR "cmake/juce-lv2-client.patch does not apply to ${juce_lv2_client_original} "
                        "(not Debian's JUCE 7.0.5?):\n${juce_lv2_client_patch_output}")
endif()
# Copied only when changed, so a new configure run does not rebuild the wrapper.
configure_file("${juce_lv2_client_dir}/staging/patched.cpp" "${juce_lv2_client_dir}/juce_LV2_Client.cpp" COPYONLY)
file(WRITE "${juce_lv2_client_dir}/staging/juce_audio_plugin_client_LV2.cpp" "#include \"juce_LV2_Client.cpp\"\n")
configure_file("${juce_lv2_client_dir}/staging/juce_audio_plugin_client_LV2.cpp"
               "${juce_lv2_client_dir}/juce_audio_plugin_client_LV2.cpp" COPYONLY)

get_target_property(juce_lv2_client_sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
list(FIND juce_lv2_client_sources "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp" juce_lv2_client_index)
if(juce_lv2_client_index EQUAL -1)
    message(FATAL_ERROR "JUCE's LV2 client target does not list juce_audio_plugin_client_LV2.cpp")
endif()
list(REMOVE_AT juce_lv2_client_sources ${juce_lv2_client_index})
list(INSERT juce_lv2_client_sources ${juce_lv2_client_index} "${juce_lv2_client_dir}/juce_audio_plugin_client_LV2.cpp")
set_property(TARGET juce_audio_plugin_client_LV2 PROPERTY INTERFACE_SOURCES "${juce_lv2_client_sources}")
