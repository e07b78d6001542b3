// A library that includes one it does not declare: the layering check must name this line.
#include "low/Low.h"
