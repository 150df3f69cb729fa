// The console help of the Tarsa21 memory controller's tool options.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <ostream>

#include "controls/mc/McOutput.h"

// Each table ends with an empty line, which is not printed.
const char* const CTarsa21McControl::mc_tarsa21_help[] = {
    "UMC Functions",
    " ",
    "<options>:",
    "  -mccfg            Display memory configuration information",
    "  -mcchannel        Get memory channel configuration",
    "  -mcsetting        Display UMC settings",
    "  -mcac             Display AC timing",
    "  -mcgddrvendor     Display GDDR6 VRAM vendor",
    "  -mcreplay=<val>   Set EDC replay, val=on|off",
    "  -mcreg=<off,val>  Write a value 'val' to register at offset 'off'",
    "  -mcregb=<off,val> Broadcast 'val' to register group at offset 'off'",
    "  -mcregdump=fn     Dump UMC registers to a file 'fn' or to the display",
    "  -mcregload=<fn>   Load UMC registers from a file 'fn'",
    "  -mcedcmon=<r|w>   Reset the EDC performance counters for read/write cmds and redc/wedc regardless of r or w "
    "option",
    "  -mcedcerrcnt=<val> Display EDC counters, val=r|w|rh|wh|all",
    "  -mcregw=<address>,<value>,[UMC or CH num] Write value to address for the specified UMC or Channel instance",
    "  -mcregr=<address>,<value>,[UMC or CH num] Read value from address for the specified UMC or Channel instance",
    "  -mcsavefb         Save display framebuffer data into file mcl0ad.txt",
    "  -mcloadfb         Load display framebuffer data from file mcl0ad.txt",
    "  -mcdumpfb=offset,size[,filename]  Show frame buffer data on screen [save to file]",
    "  -mcfillfb=offset,filename         Fill frame buffer with data from file",
    "  -fbstart             Get Framebuffer start location",
    "  -mctraininfo  Display train info",
    "  -mceccerrcntr Display ECC Error Counter",
    "",
};

const char* const CTarsa21McControl::mc_tarsa21_help_internal[] = {
    " ",
    "KYV Internal Only:",
    "  -mcaddressmapping    Display UMC address mapping",
    "  -mcapbr aphy|mphy|dphy addr [UMC]:  APB PHY CSR read for the spcified UMC or UMC0",
    "  -mcapbw aphy|mphy|dphy addr val [UMC]:  APB PHY CSR write to specified UMC or UMC0",
    "  -mcphyindrd [addrtxeq | txeq | rxeq | vref | dfe | strbdly | txdeemp | pidcc | addrdly | phytrn | txphase | "
    "rxphase] [UMC]: Dump UMC PHY IND register block",
    "  -mcsramr addr [UMC]: SRAM read for the spcified UMC or all UMCs",
    "  -mcsramw addr val [UMC]: SRAM write to specified UMC or all UMCs",
    "  -mcsramdi <start_addr> <end_addr> [UMC] : Dump SRAM data from start address to end address for specified or all "
    "UMCs",
    "  -mcmrw <val1> <val2> ...          Send MR commands",
    "  -mcmrd Dump Mode Registers",
    "  -mcphase[1/2/3/4]  Dump RX TX Phase data",
    "  -mctrainstatus : Display training status details",
    "  -mcretrain: Call uCode to retrain memory",
    "  -mcretrain1: Call uCode to retrain memory (no timeout for retrain)",
    "  -mcdumpphycsr     DUMP all PHY CSR registers",
    "  -mcoutliermonitor                Dump training outlier data",
    "  -mcoutliermonitorinterval=<val>  Set interval (ms) for -mcoutliermonitor option",
    "  -mcoutliermonitorduration=<val>  Set duration (s) for -mcoutliermonitor option",
    "  -mcoutliermonitorthresh=<val>    Set outlier threshold for -mcoutliermonitor option",
    "  -mcoutlierpstatestart=<val>      Set start memory pstate for retrain (should be used along with "
    "-mcoutlierpstateend option)",
    "  -mcoutlierpstateend=<val>        Set end memory pstate for retrain (should be used along with "
    "-mcoutlierpstatestart option)",
    "",
};

bool CTarsa21McControl::Help(bool internal)
{
    std::ostream& out = hvx::mc::Out();
    for (const char* const* line = mc_tarsa21_help; **line != '\0'; ++line)
        out << *line << '\n';
    if (internal)
        for (const char* const* line = mc_tarsa21_help_internal; **line != '\0'; ++line)
            out << *line << '\n';
    out.flush();
    return true;
}
