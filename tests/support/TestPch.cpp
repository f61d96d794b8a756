// The tests' precompiled header is built beside this empty file (tests/CMakeLists.txt).
