// The editor program.
#include "editor/application/Application.h"
#include "vqframework/application/MFCFrameworkApp.h"

int main(int argc, char** argv)
{
    VQ::MFCFrameworkApp<LApplication> program;
    return program.WinMain(argc, argv);
}
