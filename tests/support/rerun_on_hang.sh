#!/bin/sh
# Runs a test; a run that hangs is run once more. libsane's test backend
# cancels its reader thread asynchronously, and under AddressSanitizer a
# cancel that lands inside the allocator leaves the allocator's lock held:
# the process then hangs in its next allocation. Failures are not retried.
for try in 1 2; do
  timeout -k 5 120 "$@"
  rc=$?
  if [ $rc -ne 124 ] && [ $rc -ne 137 ]; then exit $rc; fi
  echo "run $try hung in the scanner backend; running again" >&2
done
exit 124
