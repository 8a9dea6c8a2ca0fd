# Build conventions shared by every folder of the project.
#
# Each subsystem folder is one OBJECT library (lw_subsystem). Subsystems reach into each other in
# both directions (the core library allocates through the memory system, which is built from core
# containers), so they are not linked to each other one by one: every program of the project links
# all of them whole through lw_link_engine, which also keeps the self-registering class records.

# The compiler cache serves files compiled with precompiled headers only when it is told to trust
# them (the headers' macros and the build time are in the precompiled file it hashes) and clang leaves
# the time stamp out of them (below, where the headers are precompiled); without that every such
# compile counted as one it cannot cache. The launcher also gives each precompiled header of clang a
# checksum that is the same in every clone (cmake/ccache-launch.sh).
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(lw_launcher ${PROJECT_SOURCE_DIR}/cmake/ccache-launch.sh ${CCACHE_PROGRAM} ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set(CMAKE_C_COMPILER_LAUNCHER ${lw_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${lw_launcher})
endif()

find_program(LW_LLD ld.lld)
if(LW_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Unity builds: the files of each library, suite and tool are compiled in batches, one compiler run a
# batch, so the headers they share are read once; a diagnostic still names the file and line it is
# about. A file that defines a file-local name (a helper in an anonymous namespace or a static one, a
# macro) which another file of its target defines too cannot share a batch with it: its target lists
# it under NO_UNITY and it is compiled alone. scripts/test.sh checks that every file still compiles by
# itself (scripts/checkalone.py). A file's batch follows from its name alone
# (lw_group_unity_sources), so a new file joins one batch and leaves the others as they were.
# The sanitized build compiles in batches of 16: its instrumentation makes each file's own code dear
# and the shared headers no cheaper; with 8 a fifth more of its compile time went to reading them
# again (measured on a slice of the engine, the game and a suite; a compiler run stays under 450 MB).
# Elsewhere 8 keeps the rebuild after an edit short. The GCC step of scripts/test.sh keeps these 8,
# as a user's Release build compiles: GCC warns of what it sees through the functions it inlines, so
# another batching could show or hide a warning.
option(LW_UNITY "Compile the sources of each target in batches (unity build)" ON)
if(LW_SANITIZE)
  set(lw_unity_batch_default 16)
else()
  set(lw_unity_batch_default 8)
endif()
set(LW_UNITY_BATCH_SIZE ${lw_unity_batch_default} CACHE STRING "Source files a unity batch holds")
set(CMAKE_UNITY_BUILD ${LW_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${LW_UNITY_BATCH_SIZE})

# Precompiled headers: the standard library headers most files include are compiled once for the
# engine and the programs (lw_pch), and GoogleTest with the engine's common headers once for the test
# suites (tests/CMakeLists.txt). They are read before each file's own includes, with either compiler.
option(LW_PCH "Use precompiled headers" ON)
# A file reads clang's precompiled header by that file's name alone: naming the header as well, which
# CMake does by default, puts its path into the compile's arguments where the compiler cache cannot
# take it as relative to the clone, and every compile of a new clone counted as one never seen.
if(LW_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -Xclang -include-pch -Xclang <PCH_FILE>)
endif()

# lw_no_unity(<file>...): the listed files of the current folder are compiled alone, outside the
# unity batches.
function(lw_no_unity)
  if(ARGN)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# lw_group_unity_sources(<target>): puts each file of the target that is not compiled alone into the
# batch its name hashes to. The number of batches is the power of two that keeps them at about
# LW_UNITY_BATCH_SIZE files; as a target grows, batches only split, so two files that did not share a
# batch never come to share one (CMake's own batches, cut from the sorted list, all shift when a file
# is added before them).
function(lw_group_unity_sources target)
  get_target_property(unity ${target} UNITY_BUILD)
  get_target_property(type ${target} TYPE)
  if(NOT unity OR type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(batched "")
  foreach(source ${sources})
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(c|cpp)$")
      continue()
    endif()
    get_source_file_property(alone ${source} DIRECTORY ${dir} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT alone)
      list(APPEND batched ${source})
    endif()
  endforeach()
  list(LENGTH batched count)
  set(batches 1)
  while(batches LESS 4096)
    math(EXPR capacity "${batches} * ${LW_UNITY_BATCH_SIZE}")
    if(capacity GREATER_EQUAL count)
      break()
    endif()
    math(EXPR batches "${batches} * 2")
  endwhile()
  foreach(source ${batched})
    get_filename_component(name ${source} NAME)
    string(MD5 hash ${name})
    string(SUBSTRING ${hash} 0 7 head)
    math(EXPR batch "0x${head} % ${batches}")
    set_property(SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP ${target}_${batch})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()

# lw_group_all_unity_sources([dir]): lw_group_unity_sources for every target of the folder and below;
# the root CMakeLists.txt calls it last, once every target has its sources.
function(lw_group_all_unity_sources)
  set(dir ${PROJECT_SOURCE_DIR})
  if(ARGN)
    set(dir ${ARGN})
  endif()
  get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    lw_group_unity_sources(${target})
  endforeach()
  get_directory_property(children DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(child ${children})
    lw_group_all_unity_sources(${child})
  endforeach()
endfunction()

# lw_use_pch(<target>): the target's files read the precompiled standard library headers.
function(lw_use_pch target)
  if(LW_PCH)
    target_precompile_headers(${target} REUSE_FROM lw_pch)
  endif()
endfunction()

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
  # The instrumented objects hold a pointer for every global and coverage point, and in a
  # position-independent program each is one more relocation the loader applies at every start
  # (1.6 million in the game alone: a tenth of a short run's time, paid by each run a test starts).
  # The test build's programs are linked at a fixed address instead; the Release programs stay
  # position-independent.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
  # A sanitizer's report needs the files and lines of its stack, not the variables a debugger shows:
  # line tables alone compile a seventh faster and make the objects a fifth smaller than full debug
  # information, which this build's test suites would otherwise link again and again.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-gline-tables-only)
  endif()
  # The product is optimised a little (-O1, as the sanitizers' own guides advise for tests): the
  # program tests drive it for thousands of frames, and unoptimised under AddressSanitizer every frame
  # cost twice the processor time. It doubles the compile time of the product's files, which the
  # test command gets back several times over; the suites, the tools and the benchmarks, which run
  # little of their own code, stay unoptimised (lw_without_optimisation), as optimising test code
  # costs the most to compile.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_options(-O1)
  endif()
endif()
if(LW_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# lw_without_fuzz_coverage(): the targets of the current folder and below leave out the fuzzers'
# coverage hooks, for code that no fuzz target runs.
macro(lw_without_fuzz_coverage)
  get_directory_property(lw_options COMPILE_OPTIONS)
  list(REMOVE_ITEM lw_options -fsanitize=fuzzer-no-link)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${lw_options}")
endmacro()

# lw_without_optimisation(): the targets of the current folder and below are compiled unoptimised in
# the sanitized build, for code that is compiled more than it is run.
macro(lw_without_optimisation)
  get_directory_property(lw_options COMPILE_OPTIONS)
  list(REMOVE_ITEM lw_options -O1)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${lw_options}")
endmacro()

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
# The product compiles against FFmpeg's headers and loads the libraries when a movie first plays
# (platform/movie/pffmpeglibrary.cpp): most runs play none, and the libraries with their own
# dependencies are most of what a start would load. The loader is given the file names of the
# versions configured here (LW_AVFORMAT_LIBRARY="libavformat.so.59", ...).
add_library(lw_ffmpeg_headers INTERFACE)
target_include_directories(lw_ffmpeg_headers INTERFACE ${FFMPEG_INCLUDE_DIRS})
target_compile_options(lw_ffmpeg_headers INTERFACE ${FFMPEG_CFLAGS_OTHER})
set(LW_FFMPEG_LIBRARY_NAMES "")
foreach(module libavformat libavcodec libswscale libavutil)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_${module}_VERSION}")
  if(NOT major)
    message(FATAL_ERROR "No version of ${module} from pkg-config")
  endif()
  string(TOUPPER ${module} name)
  string(REGEX REPLACE "^LIB" "LW_" name ${name})
  list(APPEND LW_FFMPEG_LIBRARY_NAMES "${name}_LIBRARY=\"${module}.so.${major}\"")
endforeach()
# The movie encoder (tools/scenewriter/moviewriter.h) links them, as needed: a program that writes
# no movie does not load them.
set(CMAKE_LINK_LIBRARY_USING_LW_AS_NEEDED "LINKER:--push-state,--as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_LW_AS_NEEDED_SUPPORTED TRUE)
add_library(lw_ffmpeg INTERFACE)
target_link_libraries(lw_ffmpeg INTERFACE lw_ffmpeg_headers "$<LINK_LIBRARY:LW_AS_NEEDED,${FFMPEG_LINK_LIBRARIES}>")

set_property(GLOBAL PROPERTY LW_ENGINE_LIBS "")

# The precompiled standard library headers that lw_use_pch hands on.
if(LW_PCH)
  set(stub ${CMAKE_BINARY_DIR}/lw_pch.cpp)
  file(WRITE ${stub} "// Only the precompiled headers of this target are used.\n")
  add_library(lw_pch OBJECT ${stub})
  target_include_directories(lw_pch PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(lw_pch PUBLIC lw_thirdparty)
  target_precompile_headers(lw_pch PRIVATE <algorithm> <cmath> <cstdio> <cstdlib> <cstring> <memory>
                                           <new> <string> <vector>)
endif()

# Libraries every subsystem may use.
add_library(lw_thirdparty INTERFACE)
target_link_libraries(lw_thirdparty INTERFACE
  ZLIB::ZLIB EXPAT::EXPAT JPEG::JPEG SDL2::SDL2 OpenGL::GL OpenGL::EGL
  PkgConfig::VORBIS lw_ffmpeg_headers Threads::Threads ${CMAKE_DL_LIBS})

# lw_subsystem(<target> [SOURCE_DIRS dir...] [EXCLUDE file...] [NO_UNITY file...]): one OBJECT library
# from every .cpp/.c file of the given folders (the current folder when none is given), but the
# excluded ones; the NO_UNITY files are compiled alone. New files need no CMake change.
function(lw_subsystem target)
  cmake_parse_arguments(ARG "" "" "SOURCE_DIRS;EXCLUDE;NO_UNITY" ${ARGN})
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
  foreach(name ${ARG_NO_UNITY})
    set(alone ${sources})
    list(FILTER alone INCLUDE REGEX "/${name}$")
    if(NOT alone)
      message(FATAL_ERROR "${target}: NO_UNITY names ${name}, which is none of its sources")
    endif()
    lw_no_unity(${alone})
  endforeach()
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${stub} "// ${target} has no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${target} OBJECT ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC lw_thirdparty)
  lw_use_pch(${target})
  set_property(GLOBAL APPEND PROPERTY LW_ENGINE_LIBS ${target})
endfunction()

# Header views. Game code includes a game header by its layer's folder and its own file name
# ("LWBackground/zlwhero.h"), wherever below that folder the file stands; a view answers those names.
# It is a folder in the build tree holding one forwarding header for each header its user may include,
# so a library given a view compiles only against what it may use, and a file moved to another
# folder of its layer keeps every include that names it. Views are written at configure time; a
# header added or removed re-runs the configuration through the CONFIGURE_DEPENDS globs.
set(LW_VIEWS ${CMAKE_BINARY_DIR}/views)

# lw_header_view(<view> <prefix> <folder>...): the view <view> answers "<prefix>/<name>.h" for every
# header of the folders. A forwarder is rewritten only when it changes, and one whose header is
# gone is removed, so reconfiguring rebuilds nothing that did not change.
function(lw_header_view view prefix)
  set(into ${LW_VIEWS}/${view}/${prefix})
  set(wanted "")
  foreach(dir ${ARGN})
    file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
    foreach(header ${headers})
      get_filename_component(name ${header} NAME)
      file(RELATIVE_PATH real ${PROJECT_SOURCE_DIR} ${header})
      list(APPEND wanted ${into}/${name})
      file(CONFIGURE OUTPUT ${into}/${name} CONTENT "#pragma once\n#include \"${real}\"\n" @ONLY)
    endforeach()
  endforeach()
  file(GLOB present ${into}/*.h)
  foreach(forwarder ${present})
    if(NOT forwarder IN_LIST wanted)
      file(REMOVE ${forwarder})
    endif()
  endforeach()
endfunction()

# lw_use_view(<target> <view>): the target's files find the headers of the view before any other.
function(lw_use_view target view)
  target_include_directories(${target} BEFORE PRIVATE ${LW_VIEWS}/${view})
endfunction()

# lw_link_engine(<target>): link every subsystem whole, export the program's symbols (class-info
# records and module factories are found by name in the dynamic symbol table); the program's own
# files see every game header (the view "game").
function(lw_link_engine target)
  get_property(libs GLOBAL PROPERTY LW_ENGINE_LIBS)
  foreach(lib ${libs})
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
  target_link_libraries(${target} PRIVATE lw_thirdparty)
  lw_use_view(${target} game)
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
