#pragma once

// Registers the scanner screens ("QRScanner", "BarCodeScanner", "HistoryVC") with the storyboard.
void registerScanningScreens();
