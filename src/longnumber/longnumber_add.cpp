#include "longnumber/longnumber.h"
