/* A host's translation unit in strict C99 that includes the public header and nothing else
   of ours: the declaration must be the documented one and the version macros the build's.
   Compiled with EXPECTED_MAJOR, _MINOR and _PATCH defined. */
#include <armafit.h>

#if ARMAFIT_VERSION_MAJOR != EXPECTED_MAJOR || ARMAFIT_VERSION_MINOR != EXPECTED_MINOR || \
    ARMAFIT_VERSION_PATCH != EXPECTED_PATCH
#error "the version macros disagree with the build's version"
#endif

typedef double (ARMAFIT_CALL *min_wrapper_fn)(int32_t, int32_t, int32_t, const double*, int32_t,
                                              double*, unsigned char, unsigned char,
                                              unsigned char);

/* An incompatible declaration is an error under -Werror. */
min_wrapper_fn resolved_min_wrapper(void);
min_wrapper_fn resolved_min_wrapper(void)
{
    return min_wrapper;
}
