#include "ScanningScreens.h"

void registerScanningScreens() {}
