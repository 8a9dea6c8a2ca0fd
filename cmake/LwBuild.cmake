# Build conventions shared by every folder of the project.
#
# Each subsystem folder is one OBJECT library (lw_subsystem). Subsystems reach into each other in
# both directions (the core library allocates through the memory system, which is built from core
# containers), so they are not linked to each other one by one: every program of the project links
# all of them whole through lw_link_engine, which also keeps the self-registering class records.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

find_program(LW_LLD ld.lld)
if(LW_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(-Wall -Wextra -fno-strict-aliasing "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # The engine's records are written field by field; this warning fires on intended memcpy/memset of
  # plain records with constructors.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-class-memaccess>)
  # Subsystems are compiled position-independent, and GCC would then keep every global function
  # replaceable from outside and never inline it within its own file. Nothing replaces the
  # program's functions (its exported symbols are only looked up), as clang assumes already.
  add_compile_options(-fno-semantic-interposition)
  # GCC 12 at -O2 and above reports overlapping copies inside the standard library's own string code
  # wherever a short literal is joined to or assigned to a std::string, a fault of that compiler's
  # analysis; later versions keep the warning.
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
  endif()
endif()

if(LW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(LW_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(EXPAT REQUIRED)
find_package(JPEG REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis ogg)
# The encoder makes the sample scene's sound and the tests' and benchmarks' Ogg Vorbis fixtures;
# vorbisfile is the benchmark's reference decoder. The engine links neither.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)

set_property(GLOBAL PROPERTY LW_ENGINE_LIBS "")

# Libraries every subsystem may use.
add_library(lw_thirdparty INTERFACE)
target_link_libraries(lw_thirdparty INTERFACE
  ZLIB::ZLIB EXPAT::EXPAT JPEG::JPEG SDL2::SDL2 OpenGL::GL OpenGL::EGL
  PkgConfig::VORBIS PkgConfig::FFMPEG Threads::Threads ${CMAKE_DL_LIBS})

# lw_subsystem(<target> [SOURCE_DIRS dir...]): one OBJECT library from every .cpp/.c file of the
# given folders (the current folder when none is given). New files need no CMake change.
function(lw_subsystem target)
  cmake_parse_arguments(ARG "" "" "SOURCE_DIRS;EXCLUDE" ${ARGN})
  if(NOT ARG_SOURCE_DIRS)
    set(ARG_SOURCE_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources "")
  foreach(dir ${ARG_SOURCE_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  foreach(name ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${name}$")
  endforeach()
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${stub} "// ${target} has no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${target} OBJECT ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC lw_thirdparty)
  set_property(GLOBAL APPEND PROPERTY LW_ENGINE_LIBS ${target})
endfunction()

# lw_link_engine(<target>): link every subsystem whole, export the program's symbols (class-info
# records and module factories are found by name in the dynamic symbol table).
function(lw_link_engine target)
  get_property(libs GLOBAL PROPERTY LW_ENGINE_LIBS)
  foreach(lib ${libs})
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
  target_link_libraries(${target} PRIVATE lw_thirdparty)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()

# lw_add_subdirs(<names...>): add the listed child folders that exist; folders appear as their
# subsystems are built.
macro(lw_add_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()
