# Shared part of the toolchain files arm64.cmake, armhf.cmake, s390x.cmake and
# riscv64.cmake: Debian's cross compiler for CROSS_TRIPLET, and qemu-user
# (QEMU_ARCH), where installed, to run what it builds. The emulator gets the
# target's libraries with -L, so no binfmt registration is needed; CTest and
# the test support start every cross-built program through it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-user runs the tests only: without it the build is made and its tests
# are left out. -DCMAKE_CROSSCOMPILING_EMULATOR= says there is none, wherever
# qemu lies. By full path: the test support starts it with posix_spawn, which
# searches no PATH.
if(NOT DEFINED CACHE{CMAKE_CROSSCOMPILING_EMULATOR})
    find_program(QEMU_PROGRAM qemu-${QEMU_ARCH})
    if(QEMU_PROGRAM)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM} -L /usr/${CROSS_TRIPLET}
            CACHE STRING "The emulator that runs the target's programs; empty for none")
    endif()
endif()
