/* The back-end installers: each fills the operation slots its SMU versions serve. */
#ifndef KMD_SRC_SMU_BACKENDS_H
#define KMD_SRC_SMU_BACKENDS_H

#include "smu_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

void smu_11_0_install(smu_service_context* context);
void smu_11_0_7_install(smu_service_context* context);
void smu_13_0_0_install(smu_service_context* context);
void smu_13_0_7_install(smu_service_context* context);
void smu_14_0_3_install(smu_service_context* context);

#ifdef __cplusplus
}
#endif

#endif
