#pragma once

#include "cli/CommandLine.h"

// velunor templates: the categories of the category file with their template numbers.
namespace TemplatesCommand {
CommandLine::Command command();
}
