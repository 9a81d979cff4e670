#include "shell/program.h"
#include "shell/steps.h"

namespace spin {

// The program has ended; the loop stops before stepping here.
Phase StepEnd(Program&) { return Phase::End; }

}  // namespace spin
