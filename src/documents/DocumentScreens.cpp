#include "DocumentScreens.h"

#include "HomeVC.h"
#include "platform/Storyboard.h"

void registerDocumentScreens() {
    registerScreenClass<HomeVC>(QStringLiteral("HomeVC"));
}
