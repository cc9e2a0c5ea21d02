#pragma once

// Registers the screens of the documents subsystem with the storyboard.
void registerDocumentScreens();
