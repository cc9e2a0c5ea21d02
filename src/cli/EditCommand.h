#pragma once

#include "cli/CommandLine.h"

// velunor edit IN.pdf [--sign PICTURE | --text TEXT] --page N --at X,Y... --out OUT.pdf
namespace EditCommand {
CommandLine::Command command();
}
