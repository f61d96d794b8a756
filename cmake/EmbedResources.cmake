# vq_embed_resources(<target> TYPE <type> FOLDER <folder>)
#   Embeds every file of the folder (not its subfolders) into the target as a resource of the type,
#   named by the file name upper-cased with "." and " " turned into "_" ("CE.png" gives CE_PNG).
# vq_embed_resources(<target> TYPE <type> FILE <file> NAME <name>)
#   Embeds one file under a name of its own.
#
# The assembler includes the bytes (.incbin), so large images cost no compile time; a configure only
# reads each file for its digest. The generated table registers itself before main, which a static
# library would drop from the link: the target must be an executable, a shared library or an object
# library (whose objects a program links whole). Platform::FindEmbeddedResource finds the bytes.
function(vq_embed_resources target)
  cmake_parse_arguments(ARG "" "TYPE;FOLDER;FILE;NAME" "" ${ARGN})
  if(NOT ARG_TYPE OR NOT ARG_TYPE MATCHES "^[A-Za-z0-9_]+$")
    message(FATAL_ERROR "vq_embed_resources: TYPE must be a name of letters, digits and '_'")
  endif()
  get_target_property(target_type ${target} TYPE)
  if(NOT target_type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    message(FATAL_ERROR "vq_embed_resources: ${target} is a ${target_type}; embed into the program")
  endif()

  set(files "")
  set(names "")
  if(ARG_FOLDER)
    cmake_path(ABSOLUTE_PATH ARG_FOLDER OUTPUT_VARIABLE folder)
    file(GLOB files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${folder}/*")
    # A ';' would split the name in CMake's lists and embed the wrong paths.
    foreach(file IN LISTS files)
      if(NOT EXISTS "${file}")
        message(FATAL_ERROR "vq_embed_resources: a file name in '${folder}' holds a ';', which cannot be embedded")
      endif()
    endforeach()
    list(SORT files)
    foreach(file IN LISTS files)
      cmake_path(GET file FILENAME name)
      string(TOUPPER "${name}" name)
      string(REGEX REPLACE "[. ]" "_" name "${name}")
      list(APPEND names "${name}")
    endforeach()
  elseif(ARG_FILE AND ARG_NAME)
    cmake_path(ABSOLUTE_PATH ARG_FILE OUTPUT_VARIABLE file)
    set(files "${file}")
    set(names "${ARG_NAME}")
  else()
    message(FATAL_ERROR "vq_embed_resources: give FOLDER, or FILE and NAME")
  endif()

  # One table per call; the counter keeps the symbols of several calls on one target apart.
  get_property(calls TARGET ${target} PROPERTY VQ_EMBED_CALLS)
  if(NOT calls)
    set(calls 0)
  endif()
  math(EXPR next "${calls} + 1")
  set_property(TARGET ${target} PROPERTY VQ_EMBED_CALLS ${next})
  # Targets whose names differ only in characters an identifier cannot hold stay apart by a hash.
  string(MD5 target_hash "${target}")
  string(SUBSTRING "${target_hash}" 0 8 target_hash)
  string(MAKE_C_IDENTIFIER "vq_resource_${target}_${target_hash}_${calls}" prefix)

  set(assembly "")
  set(declarations "")
  set(entries "")
  set(index 0)
  foreach(file name IN ZIP_LISTS files names)
    if(NOT name MATCHES "^[A-Za-z0-9_]+$")
      message(FATAL_ERROR "vq_embed_resources: '${file}' gives the resource name '${name}', which is not a plain name")
    endif()
    if(file MATCHES "[\"\\\\\n]")
      message(FATAL_ERROR "vq_embed_resources: the path '${file}' cannot be given to the assembler")
    endif()
    get_property(seen TARGET ${target} PROPERTY VQ_EMBED_NAME_${ARG_TYPE}_${name})
    if(seen)
      message(FATAL_ERROR "vq_embed_resources: ${target} has two ${ARG_TYPE} resources named ${name}: '${seen}' and '${file}'")
    endif()
    set_property(TARGET ${target} PROPERTY VQ_EMBED_NAME_${ARG_TYPE}_${name} "${file}")

    set(symbol "${prefix}_${index}")
    file(SHA256 "${file}" digest)
    string(APPEND assembly
      "    \".globl ${symbol}\\n.hidden ${symbol}\\n.balign 16\\n${symbol}:\\n\"\n"
      "    \".incbin \\\"${file}\\\" # sha256 ${digest}\\n\"\n"
      "    \".globl ${symbol}_end\\n.hidden ${symbol}_end\\n${symbol}_end:\\n\"\n")
    string(APPEND declarations
      "extern \"C\" __attribute__((visibility(\"hidden\"))) const uint8_t ${symbol}[];\n"
      "extern \"C\" __attribute__((visibility(\"hidden\"))) const uint8_t ${symbol}_end[];\n")
    string(APPEND entries "    {\"${ARG_TYPE}\", \"${name}\", ${symbol}, ${symbol}_end},\n")
    math(EXPR index "${index} + 1")
  endforeach()

  set(source "${CMAKE_CURRENT_BINARY_DIR}/${prefix}.cpp")
  if(index EQUAL 0)
    set(table "// No files to embed.\n")
  else()
    string(CONCAT table
      "__asm__(\".pushsection .rodata\\n\"\n${assembly}    \".popsection\\n\");\n\n"
      "${declarations}\n"
      "namespace {\n"
      "const VQ::Platform::EmbeddedResource Table[] = {\n${entries}};\n"
      "[[maybe_unused]] const bool Registered = (VQ::Platform::RegisterEmbeddedResources(Table, std::size(Table)), true);\n"
      "} // namespace\n")
  endif()
  # Neither the compiler nor the compiler cache sees what the assembler includes: each file's digest
  # stands in the assembly text (which preprocessing keeps), so a changed file makes a new source, and
  # a changed file configures anew.
  # Each file once, on the top folder: a file named by two folders would have two rules in the build.
  get_property(watched GLOBAL PROPERTY VQ_EMBEDDED_FILES)
  foreach(file IN LISTS files)
    cmake_path(NORMAL_PATH file)
    if(NOT file IN_LIST watched)
      set_property(GLOBAL APPEND PROPERTY VQ_EMBEDDED_FILES "${file}")
      set_property(DIRECTORY ${VQ_ROOT} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    endif()
  endforeach()
  # Rewritten only when it changes, so a reconfigure does not rebuild it.
  file(WRITE "${source}.in"
    "// Generated by vq_embed_resources; do not edit.\n#include \"platform/resources/EmbeddedResources.h\"\n\n#include <cstdint>\n#include <iterator>\n\n${table}")
  configure_file("${source}.in" "${source}" COPYONLY)
  target_sources(${target} PRIVATE "${source}")
  # The compiler's dependency scan does not see files the assembler includes. Each table stands alone:
  # in a batch of a unity build, two tables' names would meet. A table needs none of a precompiled header.
  set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${files}"
    SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
  # The program that links an object library's table needs the registry as well.
  if(target_type STREQUAL "OBJECT_LIBRARY")
    target_link_libraries(${target} PUBLIC vqplatform)
  else()
    target_link_libraries(${target} PRIVATE vqplatform)
  endif()
endfunction()
