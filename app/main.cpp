// The halvex program.
#include "Entry.h"

int main(int argc, char** argv)
{
    return hvx::app::RunHalvex(argc, argv);
}
