// Debian's dlib headers make every translation unit refer to two link-time check symbols
// that normally come from libdlib.so. We use dlib header-only, so we define them here:
// optimised builds drop the references, but -O0 and sanitizer builds keep them and would
// not load without these. The names come from dlib's own configuration macros so that
// they follow the installed headers; the values are never read.
#include <dlib/config.h>

extern "C"
{
#ifdef ENABLE_ASSERTS
    extern const int USER_ERROR__inconsistent_build_configuration__see_dlib_faq_1;
    const int USER_ERROR__inconsistent_build_configuration__see_dlib_faq_1 = 0;
#else
    extern const int USER_ERROR__inconsistent_build_configuration__see_dlib_faq_1_;
    const int USER_ERROR__inconsistent_build_configuration__see_dlib_faq_1_ = 0;
#endif
#ifdef DLIB_CHECK_FOR_VERSION_MISMATCH
    extern const int DLIB_CHECK_FOR_VERSION_MISMATCH;
    const int DLIB_CHECK_FOR_VERSION_MISMATCH = 0;
#endif
}
