#pragma once

// Registers the template gallery and the code creator with the storyboard.
void registerQRCreateScreens();
