/* Device-interface adapters of the SMU service library. */
#include "smu.h"

#include "tarsa1x/11_0_tarsa10_common/smu_11_0_mailbox.h"

bool smu_if_send_message(smu_service_context* context, uint16_t message, uint32_t parameter)
{
    return context && smu_11_0_send_msg_with_param(context, message, parameter) == SMU_RESULT_OK;
}
