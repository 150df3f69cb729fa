// The standard-output sink of the plain-C service libraries: the bring-up library's own sink.
#include "kmd/KmdLog.h"
#include "kmd/src/cgs_services.h"

extern "C" void kmd_stdout_write(const char* text)
{
    if (text)
        kmd::StdOut() << text << std::flush;
}
