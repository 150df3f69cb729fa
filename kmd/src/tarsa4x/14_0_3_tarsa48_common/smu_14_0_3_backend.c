/* SMU 14.0.3 back-end installer. */
#include "../../smu_backends.h"

void smu_14_0_3_install(smu_service_context* context)
{
    /* The 14.0.3 operations are not part of this build yet: every slot stays empty. */
    (void)context;
}
