/*
 * Ties the scanner screens' names to their classes; call it before the storyboard has to build one
 * by name.
 */
#include "ScanningScreens.h"

#include "BarCodeScanner.h"
#include "HistoryVC.h"
#include "QRScanner.h"
#include "platform/Storyboard.h"

void registerScanningScreens() {
    registerScreenClass<QRScanner>(QStringLiteral("QRScanner"));
    registerScreenClass<BarCodeScanner>(QStringLiteral("BarCodeScanner"));
    registerScreenClass<HistoryVC>(QStringLiteral("HistoryVC"));
}
