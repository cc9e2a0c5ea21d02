#pragma once

#include "cli/CommandLine.h"

// velunor idphoto --type TYPE PICTURE --out FILE.png [--crop x,y,side | --face] [--sheet PAPER]
namespace IdPhotoCommand {
CommandLine::Command command();
}
