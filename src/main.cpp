/*
 * Passes the command line to runApplication and returns its result.
 */
#include "AppMain.h"

int main(int argc, char *argv[])
{
    return Veltora::Views::runApplication(argc, argv);
}
