#pragma once

#include "cli/CommandLine.h"

// velunor pdf PICTURE... --out FILE.pdf
namespace PdfCommand {
CommandLine::Command command();
}
