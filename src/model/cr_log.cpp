// placeholder until the correctly rounded logarithm lands
#include "cr_log.h"
#include <cmath>
namespace armafit { double cr_log(double x) { return std::log(x); } }
