# The web build's libraries. Bullet and SDL2 are Debian's releases built for WebAssembly by
# scripts/web-libs into BRIDGEWOOD_WASM_PREFIX. nlohmann-json, glm and stb are headers alone,
# read from the folders Debian's packages install them in, each linked into a folder of its own
# so that no other header of the machine comes along.
set(BRIDGEWOOD_WASM_PREFIX "${PROJECT_SOURCE_DIR}/build/wasm-libs/prefix"
    CACHE PATH "Bullet and SDL2 built for WebAssembly (scripts/web-libs)")
foreach(lib libSDL2.a libBulletDynamics.a libBulletCollision.a libLinearMath.a)
  if(NOT EXISTS "${BRIDGEWOOD_WASM_PREFIX}/lib/${lib}")
    message(FATAL_ERROR "${BRIDGEWOOD_WASM_PREFIX}/lib/${lib} is missing: run scripts/web-libs")
  endif()
endforeach()

set(debian_headers "${PROJECT_BINARY_DIR}/debian-headers")
file(MAKE_DIRECTORY "${debian_headers}")
foreach(name nlohmann glm stb)
  if(NOT IS_DIRECTORY "/usr/include/${name}")
    message(FATAL_ERROR "/usr/include/${name} is missing: run scripts/install-deps")
  endif()
  if(NOT EXISTS "${debian_headers}/${name}")
    file(CREATE_LINK "/usr/include/${name}" "${debian_headers}/${name}" SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${debian_headers}")
add_library(glm::glm INTERFACE IMPORTED)
set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${debian_headers}")
# Debian's libstb holds the compiled halves of the stb headers the engine uses; here they are
# compiled from the same headers.
set(stb_source "${PROJECT_BINARY_DIR}/stb-implementation.c")
file(WRITE "${stb_source}.in" "#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb_truetype.h>\n"
     "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")
configure_file("${stb_source}.in" "${stb_source}" COPYONLY)
add_library(bridgewood_stb STATIC "${stb_source}")
target_include_directories(bridgewood_stb SYSTEM PUBLIC "${debian_headers}/stb")
add_library(PkgConfig::STB ALIAS bridgewood_stb)

add_library(PkgConfig::BULLET INTERFACE IMPORTED)
set_target_properties(PkgConfig::BULLET PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${BRIDGEWOOD_WASM_PREFIX}/include/bullet"
  INTERFACE_LINK_LIBRARIES "${BRIDGEWOOD_WASM_PREFIX}/lib/libBulletDynamics.a;${BRIDGEWOOD_WASM_PREFIX}/lib/libBulletCollision.a;${BRIDGEWOOD_WASM_PREFIX}/lib/libLinearMath.a")
add_library(SDL2::SDL2 INTERFACE IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${BRIDGEWOOD_WASM_PREFIX}/include/SDL2"
  INTERFACE_LINK_LIBRARIES "${BRIDGEWOOD_WASM_PREFIX}/lib/libSDL2.a")

# Exceptions are caught in a few places (bad preferences and content files); Debian's
# Emscripten ships the JavaScript-assisted form of catching, the one its library cache holds.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Coroutines come from <experimental/coroutine> in this libc++ (engine/core/Coroutine.hpp); its
# compiler warns that it will stop reading them there in a later release than this one.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
