#include "frontends/window/window_run.h"

#include <iostream>
#include <memory>
#include <string>

#include "frontends/window/window_host.h"
#include "loop/main_loop.h"
#include "program/program.h"

namespace spin {
int RunWindow(const std::filesystem::path& dir, const WindowOptions& options) {
  std::string error;
  std::unique_ptr<WindowHost> host = WindowHost::Open(options, &error);
  if (!host) {
    std::cerr << error << "\n";
    return 1;
  }
  Program program(*host, dir);
  const int status = Run(program);
  if (!program.endMessage.empty()) {
    std::cerr << "spinword: " << program.endMessage << "\n" << program.endHelp;
    host->WaitForKey(program.machine);
  }
  return status;
}
}  // namespace spin
