#pragma once

#include "cli/CommandLine.h"

// velunor create TYPE [fields] --template N --out FILE
namespace CreateCommand {
CommandLine::Command command();
}
