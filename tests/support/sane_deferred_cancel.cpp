// libsane's test backend switches its reader thread to asynchronous
// cancellation. Under AddressSanitizer a cancel that lands inside the
// allocator leaves the allocator's lock held, and the process hangs in its
// next allocation. The reader waits in write() and usleep(), which are
// cancellation points, so with the default deferred type it still stops at
// once. This definition is exported from the test programs that drive the
// backend and so takes the place of the C library's for the backend.
#include <pthread.h>

extern "C" int pthread_setcanceltype(int /*type*/, int* oldtype)
{
    if (oldtype) *oldtype = PTHREAD_CANCEL_DEFERRED;
    return 0;
}
