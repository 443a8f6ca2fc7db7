#include "VexelConst.h"
