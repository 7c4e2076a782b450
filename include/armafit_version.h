/* The version of armafit this header belongs to.  The build checks that it agrees with the
   version in CMakeLists.txt, so change both together. */
#ifndef ARMAFIT_VERSION_H
#define ARMAFIT_VERSION_H

#define ARMAFIT_VERSION_MAJOR 1
#define ARMAFIT_VERSION_MINOR 0
#define ARMAFIT_VERSION_PATCH 0

#endif
