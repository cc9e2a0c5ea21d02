#pragma once

// Registers the ID-photo screens with the storyboard.
void registerIdPhotoScreens();
