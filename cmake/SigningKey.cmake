# The maker's public key for the authenticity check of program files.
# Without one, a demo key pair is made once in the build folder (never in the sources).
set(BVT_DEMO_KEY_DIR "${CMAKE_BINARY_DIR}/demo-key")
if(BVT_SIGNING_PUBLIC_KEY STREQUAL "")
  set(_pub "${BVT_DEMO_KEY_DIR}/public.hex")
  if(NOT EXISTS "${_pub}")
    file(MAKE_DIRECTORY "${BVT_DEMO_KEY_DIR}")
    try_run(_run_ok _compile_ok
      SOURCES "${CMAKE_SOURCE_DIR}/cmake/keygen.cpp"
      LINK_LIBRARIES PkgConfig::SODIUM
      COMPILE_OUTPUT_VARIABLE _cout
      RUN_OUTPUT_VARIABLE _rout
      ARGS "${BVT_DEMO_KEY_DIR}")
    if(NOT _compile_ok OR NOT _run_ok EQUAL 0)
      message(FATAL_ERROR "Could not make the demo signing key: ${_cout} ${_rout}")
    endif()
  endif()
  file(READ "${_pub}" _pubhex)
  string(STRIP "${_pubhex}" BVT_EFFECTIVE_PUBLIC_KEY)
  message(STATUS "Signing: demo key pair in ${BVT_DEMO_KEY_DIR}")
else()
  set(BVT_EFFECTIVE_PUBLIC_KEY "${BVT_SIGNING_PUBLIC_KEY}")
endif()
