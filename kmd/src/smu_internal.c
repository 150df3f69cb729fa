/* Back-end selection of the SMU service library and the forwarding of the software and hardware starts. */
#include "smu.h"

#include "smu_backends.h"
#include "smu_common_svc.h"
#include "smu_cos.h"

#include <stddef.h>
#include <string.h>

static const char kFile[] = "src/smu_internal";

enum { OP_SW_INIT = 0, OP_HW_INIT = 1, OP_SW_EXIT = 2, OP_HW_EXIT = 3, OP_UCODE_CONSTS = 30 };

typedef uint32_t (*smu_sw_init_op)(smu_service_context* context, const smu_init_input* input,
                                   smu_init_output* output);

uint32_t smu_init_function_pointer_list(smu_service_context* context, uint32_t major, uint32_t minor,
                                        uint32_t revision)
{
    context->ip_index = smu_ip_version_index(major, minor, revision);
    memset(context->ops, 0, sizeof context->ops);
    uint32_t result = SMU_RESULT_OK;
    if (!(context->flags & SMU_FLAG_DUMMY_BACKEND)) {
        switch (context->ip_index) {
        case 3:
        case 5:
        case 7:
            smu_11_0_install(context);
            break;
        case 6:
        case 8:
        case 9:
        case 10:
            smu_11_0_7_install(context);
            break;
        case 14:
        case 21:
            smu_13_0_0_install(context);
            break;
        case 19:
            smu_13_0_7_install(context);
            break;
        case 25:
        case 26:
            smu_14_0_3_install(context);
            break;
        case 17:
        case 23:
        case 24:
        case 27:
            break; /* served without a back end */
        default:
            smu_assert(context, 0, "smu_init_function_pointer_list", kFile, 516, "Unsupported hw version!");
            result = SMU_RESULT_FAILED;
            break;
        }
    }
    smu_read_registry_settings(context);
    return result;
}

/* The firmware image of the back end, described for the caller and mapped for the firmware side. */
static uint32_t smu_fetch_ucode_info(smu_service_context* context, smu_init_output* output)
{
    if (context->flags & SMU_FLAG_DUMMY_BACKEND)
        return SMU_RESULT_OK;
    if (!context->ops[OP_UCODE_CONSTS])
        return SMU_RESULT_FAILED;
    smu_ucode_consts consts = {0, 0, NULL};
    const uint32_t result = context->ops[OP_UCODE_CONSTS](context, &consts);
    if (result != SMU_RESULT_OK)
        return result;
    smu_ucode_info* info = &output->ucode;
    info->present = consts.image != NULL;
    info->version = consts.version;
    info->image = consts.image;
    info->size = consts.size;
    info->mapping = smu_map_memory(context, consts.image, consts.size);
    context->ucode_info = *info;
    return SMU_RESULT_OK;
}

uint32_t smu_internal_sw_init(smu_service_context* context, const smu_init_input* input, smu_init_output* output)
{
    uint32_t result = SMU_RESULT_OK;
    if (context->ops[OP_SW_INIT]) {
        result = ((smu_sw_init_op)(void*)context->ops[OP_SW_INIT])(context, input, output);
        if (result == SMU_RESULT_OK)
            result = smu_fetch_ucode_info(context, output);
        /* A firmware in secure mode takes the pptable the library holds: hand its copy to the caller.
         * A back end without a signed pptable answers "not supported", which is no failure. */
        if (result == SMU_RESULT_OK && (context->flags2 & SMU_FLAG2_SCPM_ALLOWED)) {
            result = smu_svc_get_runtime_signed_pptable(context, &output->signed_pptable);
            if (result == SMU_RESULT_NOT_SUPPORTED)
                result = SMU_RESULT_OK;
        }
        if (result != SMU_RESULT_OK) {
            smu_assert(context, 0, "smu_internal_sw_init", kFile, 733, " smu_internal_sw_init has failed \n");
            smu_release_backend(context);
        }
    }
    if (result != SMU_RESULT_OK)
        context->status |= 0x02;
    else
        context->status &= (uint8_t)~0x02;
    return result;
}

uint32_t smu_internal_hw_init(smu_service_context* context)
{
    if (!context->ops[OP_HW_INIT])
        return SMU_RESULT_OK;
    const uint32_t result = context->ops[OP_HW_INIT](context, NULL);
    if (result != SMU_RESULT_OK) {
        smu_assert(context, 0, "smu_internal_hw_init", kFile, 753, " smu_internal_hw_init has failed \n");
        smu_call_internal_hw_exit(context);
        smu_release_backend(context);
    }
    return result;
}

uint32_t smu_call_internal_hw_exit(smu_service_context* context)
{
    return context->ops[OP_HW_EXIT] ? context->ops[OP_HW_EXIT](context, NULL) : SMU_RESULT_OK;
}

uint32_t smu_release_backend(smu_service_context* context)
{
    const uint32_t result = context->ops[OP_SW_EXIT] ? context->ops[OP_SW_EXIT](context, NULL) : SMU_RESULT_OK;
    smu_unmap_memory(context, context->ucode_info.mapping);
    context->ucode_info.mapping = 0;
    smu_unmap_memory(context, context->signed_pptable_info.mapping);
    context->signed_pptable_info.mapping = 0;
    return result;
}
