# Sources compile in batches (unity builds): the framework's and the test framework's headers are most
# of each file's compile time, and a batch reads them once. A precompiled header would do as much for
# the tests, but it holds its checkout's paths, so another clone's build could not take it from the
# compiler cache. Measured on the sanitizer build: batches of 4 take 56% of the compile time of single
# test files and 47% of single library files; batches of 8 gain nothing more. The price: a file that
# leans on a neighbour's include builds only in its batch; -DCMAKE_UNITY_BUILD=OFF builds each alone.
set(VQ_UNITY_BATCH 4 CACHE STRING "Source files compiled together in one batch (1: each file alone)")
if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
endif()
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VQ_UNITY_BATCH})
