// The chipset flags from the access layer's platform predicates.
#include "perfcounters/ChipsetFlags.h"

#include "access/ASICDetect.h"

void FillChipsetFlags(ChipsetFlags& f)
{
    f.fill(false);
    f[0] = IsASICTableChipset();
    f[1] = IsASICTableHostBridge();
    f[2] = f[0];
    f[3] = IsKnownSocHostBridge();
    f[4] = IsHostBridge5A30();
    f[5] = IsHostBridge5A30Alt();
    f[6] = IsHostBridge5950();
    f[7] = IsHostBridge5950Alt();
    f[8] = IsHostBridge5952();
    f[9] = IsHostBridge7930();
    f[10] = IsHostBridge7900();
    f[11] = IsKW690Host();
    f[12] = IsHostBridge5956();
    f[13] = IsJH400Chipset();
    f[14] = IsJH450Chipset();
    f[15] = IsJH600Chipset();
    f[16] = IsJH700Chipset();
    f[17] = IsJH800Chipset();
    f[18] = IsJH900Chipset();
    f[19] = IsHostBridge5957();
    f[20] = IsHostBridge5958();
    f[21] = IsKW780Host();
    f[22] = IsKW880Host();
    f[23] = IsHostBridge5A10();
    f[24] = IsHostBridge5A12();
    f[25] = IsHostBridge5A13();
    f[26] = IsFerrithHost();
    f[27] = IsYorvaneHost();
    f[28] = IsOrvantaHost();
    f[29] = IsHostBridge1520();
    f[30] = IsGrelmontHost();
    f[31] = IsHaskorHost();
    f[32] = IsWistmarHost();
    f[33] = IsJeltraHost();
    f[34] = IsHostBridge1A00();
    f[35] = IsLurvaneHost();
    f[36] = IsHostBridge1576Gpu98E0();
    f[39] = IsHostBridge1450();
    f[40] = IsHostBridge15D0();
    f[41] = IsHostBridge15F8();
    f[42] = IsHostBridge1480();
    f[43] = IsPallixHost();
    f[44] = IsTolmiraHost();
    f[45] = IsVessarHost();
    f[46] = IsHostBridge14B5Family17hModelAx();
    f[47] = IsHostBridge14A4();
    f[48] = IsCorvelHost();
    f[49] = IsXerrinHost();
    f[50] = IsZorvatHost();
}
