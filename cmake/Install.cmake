# The installed layout: the program in bin/ and the libraries it loads at run time in a folder of its
# own under lib/, which it finds from its own place.
set(VQ_INSTALL_LIBRARY_FOLDER lib/rkt4editor)

# Prefix-independent: the program looks for its libraries at this path from its own folder.
file(RELATIVE_PATH VQ_LIBRARY_FOLDER_FROM_PROGRAM /prefix/bin /prefix/${VQ_INSTALL_LIBRARY_FOLDER})
target_compile_definitions(vqplatform PRIVATE VQ_LIBRARY_FOLDER_FROM_PROGRAM="${VQ_LIBRARY_FOLDER_FROM_PROGRAM}/")
