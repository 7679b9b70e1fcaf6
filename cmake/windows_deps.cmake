# What a Windows build cross-compiled on Debian takes from the host's Debian packages: GoogleTest built
# for the target from the sources libgtest-dev installs, and CLI11's headers
# (header-only) staged into the build folder so that the host's /usr/include
# never reaches the cross compiler. hidapi is not used: the link layer talks to
# HID.DLL and SetupAPI itself.
set(T4700_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
set(T4700_CLI11_HEADERS /usr/include/CLI CACHE PATH "CLI11's header folder on the host")

if(T4700_BUILD_TESTS)
  if(NOT EXISTS "${T4700_GOOGLETEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest sources at ${T4700_GOOGLETEST_SOURCE} (Debian: libgtest-dev)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${T4700_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock gmock_main)
    # Their headers are someone else's: our warning flags stay off them.
    get_target_property(dirs ${lib} INTERFACE_INCLUDE_DIRECTORIES)
    set_target_properties(${lib} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${dirs}")
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endif()

if(NOT EXISTS "${T4700_CLI11_HEADERS}/CLI.hpp")
  message(FATAL_ERROR "No CLI11 headers at ${T4700_CLI11_HEADERS} (Debian: libcli11-dev)")
endif()
file(COPY ${T4700_CLI11_HEADERS} DESTINATION ${CMAKE_BINARY_DIR}/cli11-include)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/cli11-include)
