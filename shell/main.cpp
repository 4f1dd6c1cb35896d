// The program's entry point.
#include <memory>

#include "shell/main_form.h"
#include "shell/zb_start.h"

int main(int argc, char** argv)
{
    // Passes the arguments and a factory that makes the main form to runProgram, and returns its
    // result.
    return zbConfig::runProgram(argc, argv, [] { return std::make_unique<TMainForm>(); });
}
