# LLVM's linker where it is installed: the sanitizer builds link dozens of large test programs, and it
# links them in less than half the time of the default linker.
find_program(VQ_LLD ld.lld)
if(VQ_LLD)
  add_link_options(-fuse-ld=lld)
endif()
