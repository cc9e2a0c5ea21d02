#pragma once

// Registers the signature pad and the signature library with the storyboard.
void registerSignatureScreens();
