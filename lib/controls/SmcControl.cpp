// The firmware mailbox control base: the table send of a family without a table buffer.
#include "controls/SmcControl.h"

bool CSmcControl::Smc_Table_Send(const std::string&, std::uint32_t)
{
    return false;
}
