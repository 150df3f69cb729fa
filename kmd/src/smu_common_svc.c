/* Services shared by every SMU back end: firmware response processing. */
#include "smu_common_svc.h"

#include "smu_cos.h"

#include <stddef.h>

static const char kFile[] = "src/smu_common_svc";

typedef struct {
    uint32_t response;
    const char* text;
    uint32_t result;
    uint32_t event;
    int line;
} smu_response_row;

static const smu_response_row kResponses[] = {
    {0x00, "SMU_RESP__NO_RESPONSE", SMU_RESULT_NO_RESPONSE, 0xC0140406u, 1021},
    {0xFF, "SMU_RESP__RESULT_FAILED", SMU_RESULT_FAILED, 0xC0140402u, 1031},
    {0xFE, "SMU_RESP__RESULT_UNKNOWN_CMD", SMU_RESULT_NOT_SUPPORTED, 0xC0140403u, 1036},
    {0xFD, "SMU_RESP__RESULT_CMD_REJECTED_PREREQ", SMU_RESULT_FAILED, 0xC0140404u, 1042},
    {0xFC, "SMU_RESP__RESULT_CMD_REJECTED_BUSY", SMU_RESULT_FAILED, 0xC0140405u, 1047},
};
static const smu_response_row kUnknownResponse = {0, "SMU FW has returned an unknown response", SMU_RESULT_FAILED,
                                                  0x80140401u, 1052};

uint32_t smu_process_fw_response(smu_service_context* context, uint32_t response, uint32_t message,
                                 uint32_t parameter)
{
    if (response == 0x01)
        return SMU_RESULT_OK;
    const smu_response_row* row = &kUnknownResponse;
    for (size_t i = 0; i < sizeof kResponses / sizeof kResponses[0]; ++i)
        if (kResponses[i].response == response)
            row = &kResponses[i];
    smu_assert(context, 0, "smu_process_fw_response", kFile, row->line, row->text);
    if (SMU_FW_HUNG(context) == 0)
        smu_dump_registers(context, &context->hang_dump[SMU_HANG_DUMP_HOST_AREA], 256);
    smu_log(context, SMU_LOG_ERROR,
            "smu_process_fw_response failed The message is: %x The param is: %x The response is: %x\n", message,
            parameter, response);
    smu_report_event(context, row->event, ((uint64_t)parameter << 32) | message, 3, NULL, 0, NULL);
    return row->result;
}

void smu_set_table_descriptor(smu_table_descriptor* descriptor, uint64_t size)
{
    descriptor->size = size;
    descriptor->alignment = 4096;
    descriptor->domain = 1;
}

uint32_t smu_feature_enabled(const smu_service_context* context, uint64_t mask)
{
    if (context->enabled_features & mask)
        return SMU_RESULT_OK;
    smu_log(context, SMU_LOG_MESSAGE, "SMU feature mask = %llx returns not enabled\n", (unsigned long long)mask);
    return SMU_RESULT_NOT_SUPPORTED;
}
