#pragma once

#include "cli/CommandLine.h"

// velunor scan: the codes in picture files, one text a line (or JSON with --json).
namespace ScanCommand {
CommandLine::Command command();
}
