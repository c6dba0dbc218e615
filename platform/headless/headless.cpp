// The headless front end.
#include "platform/headless/headless.h"
