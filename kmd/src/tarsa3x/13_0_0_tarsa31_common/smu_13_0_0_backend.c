/* SMU 13.0.0 back-end installer. */
#include "../../smu_backends.h"

void smu_13_0_0_install(smu_service_context* context)
{
    /* The 13.0.0 operations are not part of this build yet: every slot stays empty. */
    (void)context;
}
