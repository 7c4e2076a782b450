// A host's translation unit in C++17 that includes the public header and nothing else of
// ours: min_wrapper must be declared with C linkage and the documented type, and the version
// macros be the build's. Compiled with EXPECTED_MAJOR, _MINOR and _PATCH defined.
#include <armafit.h>

#include <type_traits>

static_assert(ARMAFIT_VERSION_MAJOR == EXPECTED_MAJOR && ARMAFIT_VERSION_MINOR == EXPECTED_MINOR &&
                  ARMAFIT_VERSION_PATCH == EXPECTED_PATCH,
              "the version macros disagree with the build's version");

extern "C" typedef double ARMAFIT_CALL c_min_wrapper(int32_t, int32_t, int32_t, const double*,
                                                      int32_t, double*, unsigned char,
                                                      unsigned char, unsigned char);

static_assert(std::is_same<decltype(min_wrapper), c_min_wrapper>::value,
              "min_wrapper is not declared as documented");
