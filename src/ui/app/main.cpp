#include "ui/app/StartUp.h"

int main(int argc, char** argv)
{
    return kov::RunProgram(argc, argv);
}
