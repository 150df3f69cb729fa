/* Services shared by every SMU back end. */
#ifndef KMD_SRC_SMU_COMMON_SVC_H
#define KMD_SRC_SMU_COMMON_SVC_H

#include "smu_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Turns a firmware response code into a library result, asserting, logging and reporting failures. */
uint32_t smu_process_fw_response(smu_service_context* context, uint32_t response, uint32_t message,
                                 uint32_t parameter);

#ifdef __cplusplus
}
#endif

#endif
