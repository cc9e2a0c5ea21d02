#include "CommandLine.h"

namespace CommandLine {

// Each job adds its registration here.
void registerBuiltInCommands() {}

} // namespace CommandLine
