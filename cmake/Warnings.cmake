# Warnings are errors in our own code, in every build type.
function(vq_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # g++ takes a source file included into a batch for a header, where a class whose member has an
  # anonymous namespace's type would be shared between files; in a batch it is not.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_UNITY_BUILD)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
