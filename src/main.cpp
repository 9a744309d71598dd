/*
 * Program entry point: passes the arguments on and returns its exit code.
 */
#include "composition/OstrandApp.h"

int main(int argc, char** argv)
{
    return forvale::OstrandMain(argc, argv);
}
