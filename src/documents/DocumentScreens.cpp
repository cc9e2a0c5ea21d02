/*
 * Ties screen classes to the identifiers they are registered under. Five are spelled out as
 * strings matching the class names; the camera screen's comes from a constant defined elsewhere,
 * documentCameraIdentifier.
 */
#include "DocumentScreens.h"

#include "HomeVC.h"
#include "MyDocument.h"
#include "PDFEditVC.h"
#include "TextInputVC.h"
#include "platform/DocumentCameraVC.h"
#include "platform/PhotoPicker.h"
#include "platform/Storyboard.h"

void registerDocumentScreens() {
    registerScreenClass<HomeVC>(QStringLiteral("HomeVC"));
    registerScreenClass<TextInputVC>(QStringLiteral("TextInputVC"));
    registerScreenClass<PDFEditVC>(QStringLiteral("PDFEditVC"));
    registerScreenClass<PhotoPicker>(QStringLiteral("PhotoPicker"));
    registerScreenClass<MyDocument>(QStringLiteral("MyDocument"));
    registerScreenClass<DocumentCameraVC>(documentCameraIdentifier);
}
