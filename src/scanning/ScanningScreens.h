#pragma once

// Registers the scanner screens ("QRScanner", "BarCodeScanner") with the storyboard.
void registerScanningScreens();
