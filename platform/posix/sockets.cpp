// Sockets on POSIX in the asynchronous-select model.
#include "platform/sockets.h"
