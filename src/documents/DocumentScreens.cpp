#include "DocumentScreens.h"

#include "HomeVC.h"
#include "MyDocument.h"
#include "platform/DocumentCameraVC.h"
#include "platform/PhotoPicker.h"
#include "platform/Storyboard.h"

void registerDocumentScreens() {
    registerScreenClass<HomeVC>(QStringLiteral("HomeVC"));
    registerScreenClass<PhotoPicker>(QStringLiteral("PhotoPicker"));
    registerScreenClass<MyDocument>(QStringLiteral("MyDocument"));
    registerScreenClass<DocumentCameraVC>(documentCameraIdentifier);
}
