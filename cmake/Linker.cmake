# LLVM's linker where it is installed: the sanitizer builds link dozens of large test programs, and it
# links them in less than half the time of the default linker.
find_program(VQ_LLD ld.lld)
if(VQ_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The program's relative relocations (about 39,000: its vtables and tables of pointers) packed into a
# few kilobytes, which the dynamic loader reads at every start instead of 0.9 MB. The GNU linker does
# this: LLVM's linker of this release packs them too, but without marking the program as needing the
# loader's support for it, which the loader then refuses.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=bfd;LINKER:-z,pack-relative-relocs" VQ_HAS_PACKED_RELOCATIONS)

# For the programs a user starts. A sanitized build's copy only runs under the tests, and the GNU
# linker takes most of a minute over its instrumented code, where LLVM's takes seconds.
function(vq_pack_relocations target)
  if(VQ_HAS_PACKED_RELOCATIONS AND VQ_SANITIZE STREQUAL "")
    target_link_options(${target} PRIVATE -fuse-ld=bfd LINKER:-z,pack-relative-relocs)
  endif()
endfunction()
