#pragma once

#include "cli/CommandLine.h"

// velunor filter NAME IN.pdf --out OUT.pdf: every page re-toned as the editor does it.
namespace FilterCommand {

CommandLine::Command command();

} // namespace FilterCommand
