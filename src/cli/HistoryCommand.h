#pragma once

#include "cli/CommandLine.h"

// velunor history: the codes acted on in the window, newest first (or --clear to forget them).
namespace HistoryCommand {
CommandLine::Command command();
}
