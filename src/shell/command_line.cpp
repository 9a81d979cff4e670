#include "shell/command_line.h"

namespace spin {
int Main(int argc, char** argv) { return 0; }
}  // namespace spin
