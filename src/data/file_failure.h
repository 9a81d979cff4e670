// A failure of the file system in plain words ("the disk is full"), a phrase
// without a final stop, for the program's messages to put into their own
// sentences.
#pragma once

#include <string>

namespace spin {

std::string FileFailure(int error);

}  // namespace spin
