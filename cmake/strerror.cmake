# Whether the C library has strerrordesc_np (glibc 2.32 and later), whose
# untranslated descriptions common/streams.h prefers for the error lines to
# strerror's. Tried with the programs' own options, musl's included.
# -DDEMOS_HAVE_STRERRORDESC_NP=OFF takes strerror alone, as CI does once.
#
# Sets DEMOS_HAVE_STRERRORDESC_NP.

include(CheckSymbolExists)
set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
if(DEMOS_MUSL)
    list(JOIN musl_c_compile_options " " CMAKE_REQUIRED_FLAGS)
    set(CMAKE_REQUIRED_LINK_OPTIONS ${musl_link_options})
endif()
check_symbol_exists(strerrordesc_np string.h DEMOS_HAVE_STRERRORDESC_NP)
unset(CMAKE_REQUIRED_DEFINITIONS)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
