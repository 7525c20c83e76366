# The VST3 build compiles a patched copy of Debian's JUCE 7.0.5 VST3 client wrapper
# (cmake/juce-vst3-wrapper.patch). Unpatched, a saved state that ends in the wrapper's
# private-data trailer and claims more private bytes than the state holds makes the wrapper's
# size arithmetic wrap around, and the plug-in is handed a length past the end of the data: the
# host crashes before the plug-in can check anything. A JUCE whose wrapper differs makes the
# patch fail here, at configure time.
set(juce_vst3_wrapper_original "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set(juce_vst3_wrapper_patch "${CMAKE_CURRENT_LIST_DIR}/juce-vst3-wrapper.patch")
set(juce_vst3_client_dir "${CMAKE_BINARY_DIR}/juce_vst3_client")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${juce_vst3_wrapper_original}" "${juce_vst3_wrapper_patch}")

find_program(HOOPVANE_PATCH_PROGRAM patch REQUIRED)
file(READ "${juce_vst3_wrapper_original}" juce_vst3_wrapper_text)
string(REPLACE "\r\n" "\n" juce_vst3_wrapper_text "${juce_vst3_wrapper_text}") # Debian ships it with CRLF
file(WRITE "${juce_vst3_client_dir}/staging/original.cpp" "${juce_vst3_wrapper_text}")
execute_process(
    COMMAND "${HOOPVANE_PATCH_PROGRAM}" --silent --force -o patched.cpp original.cpp "${juce_vst3_wrapper_patch}"
    WORKING_DIRECTORY "${juce_vst3_client_dir}/staging"
    RESULT_VARIABLE juce_vst3_wrapper_patch_result
    OUTPUT_VARIABLE juce_vst3_wrapper_patch_output
    ERROR_VARIABLE juce_vst3_wrapper_patch_output)
if(NOT juce_vst3_wrapper_patch_result EQUAL 0)
    message(FATAL_ERROR "cmake/juce-vst3-wrapper.patch does not apply to ${juce_vst3_wrapper_original} "
                        "(not Debian's JUCE 7.0.5?):\n${juce_vst3_wrapper_patch_output}")
endif()

# The wrapper includes its neighbours by relative path; the copy lives elsewhere.
file(READ "${juce_vst3_client_dir}/staging/patched.cpp" juce_vst3_wrapper_text)
string(REPLACE "#include \"../utility/" "#include \"${JUCE_MODULES_DIR}/juce_audio_plugin_client/utility/"
       juce_vst3_wrapper_text "${juce_vst3_wrapper_text}")
file(WRITE "${juce_vst3_client_dir}/staging/patched.cpp" "${juce_vst3_wrapper_text}")
# Copied only when changed, so a new configure run does not rebuild the wrapper.
configure_file("${juce_vst3_client_dir}/staging/patched.cpp" "${juce_vst3_client_dir}/juce_VST3_Wrapper.cpp" COPYONLY)
file(WRITE "${juce_vst3_client_dir}/staging/juce_audio_plugin_client_VST3.cpp" "#include \"juce_VST3_Wrapper.cpp\"\n")
configure_file("${juce_vst3_client_dir}/staging/juce_audio_plugin_client_VST3.cpp"
               "${juce_vst3_client_dir}/juce_audio_plugin_client_VST3.cpp" COPYONLY)

get_target_property(juce_vst3_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND juce_vst3_client_sources "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp" juce_vst3_client_index)
if(juce_vst3_client_index EQUAL -1)
    message(FATAL_ERROR "JUCE's VST3 client target does not list juce_audio_plugin_client_VST3.cpp")
endif()
list(REMOVE_AT juce_vst3_client_sources ${juce_vst3_client_index})
list(INSERT juce_vst3_client_sources ${juce_vst3_client_index} "${juce_vst3_client_dir}/juce_audio_plugin_client_VST3.cpp")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${juce_vst3_client_sources}")
