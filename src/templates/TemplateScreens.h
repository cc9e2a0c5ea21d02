#pragma once

// Registers the result screen and the template workbench with the storyboard.
void registerTemplateScreens();
