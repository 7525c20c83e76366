# Compiles a patched copy of one of Debian's JUCE 7.0.5 plug-in client wrappers in place of the
# original, for fixes the framework does not offer a way to make. A JUCE whose wrapper differs
# makes the patch fail at configure time, with a message, instead of building something else.
#
#   hoopvane_use_patched_juce_client (<format> <wrapper file under juce_audio_plugin_client/> <patch>
#                                     [HEADERS <header under the modules folder> <patch> ...])
#
# <format> is the suffix of JUCE's client target and unity file (LV2, VST3). A header listed
# under HEADERS is patched too, and the patched wrapper includes that copy instead of the
# original: for fixes in code that only the wrapper compiles.
find_program(HOOPVANE_PATCH_PROGRAM patch REQUIRED)

# Writes <dir>/staging/<output>: <original> with <patch_file> applied, or stops the configure run.
function(hoopvane_patch_juce_file original patch_file dir output)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patch_file}")
    get_filename_component(name "${original}" NAME)
    file(READ "${original}" text)
    string(REPLACE "\r\n" "\n" text "${text}") # Debian ships some of JUCE's files with CRLF
    file(WRITE "${dir}/staging/original-${name}" "${text}")
    execute_process(
        COMMAND "${HOOPVANE_PATCH_PROGRAM}" --silent --force -o "${output}" "original-${name}" "${patch_file}"
        WORKING_DIRECTORY "${dir}/staging"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output_text
        ERROR_VARIABLE output_text)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${patch_file} does not apply to ${original} (not Debian's JUCE 7.0.5?):\n${output_text}")
    endif()
endfunction()

function(hoopvane_use_patched_juce_client format wrapper patch_file)
    cmake_parse_arguments(PARSE_ARGV 3 ARG "" "" "HEADERS")
    set(client_module "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    get_filename_component(wrapper_name "${wrapper}" NAME)
    string(TOLOWER "${format}" format_lower)
    set(dir "${CMAKE_BINARY_DIR}/juce_${format_lower}_client")

    hoopvane_patch_juce_file ("${client_module}/${wrapper}" "${patch_file}" "${dir}" patched.cpp)

    # The wrappers include their neighbours by relative path; the copy lives elsewhere.
    file(READ "${dir}/staging/patched.cpp" text)
    string(REPLACE "#include \"../utility/" "#include \"${client_module}/utility/" text "${text}")

    # Patched headers sit beside the patched wrapper, which includes them from there.
    while(ARG_HEADERS)
        list(POP_FRONT ARG_HEADERS header header_patch)
        get_filename_component(header_name "${header}" NAME)
        hoopvane_patch_juce_file ("${JUCE_MODULES_DIR}/${header}" "${header_patch}" "${dir}" "${header_name}")
        configure_file("${dir}/staging/${header_name}" "${dir}/${header_name}" COPYONLY)
        string(FIND "${text}" "#include <${header}>" include_at)
        if(include_at EQUAL -1)
            message(FATAL_ERROR "${wrapper} does not include <${header}>")
        endif()
        string(REPLACE "#include <${header}>" "#include \"${header_name}\"" text "${text}")
    endwhile()
    file(WRITE "${dir}/staging/patched.cpp" "${text}")

    # Copied only when changed, so a new configure run does not rebuild the wrapper.
    configure_file("${dir}/staging/patched.cpp" "${dir}/${wrapper_name}" COPYONLY)
    set(unity_name "juce_audio_plugin_client_${format}.cpp")
    file(WRITE "${dir}/staging/${unity_name}" "#include \"${wrapper_name}\"\n")
    configure_file("${dir}/staging/${unity_name}" "${dir}/${unity_name}" COPYONLY)

    set(target "juce_audio_plugin_client_${format}")
    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(FIND sources "${client_module}/${unity_name}" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "JUCE's ${format} client target does not list ${unity_name}")
    endif()
    list(REMOVE_AT sources ${index})
    list(INSERT sources ${index} "${dir}/${unity_name}")
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()
