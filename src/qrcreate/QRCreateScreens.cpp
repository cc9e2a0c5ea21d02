/*
 * Ties two screen classes to the names under which the storyboard can instantiate them.
 */
#include "qrcreate/QRCreateScreens.h"

#include "platform/Storyboard.h"
#include "qrcreate/CategoryVC.h"
#include "qrcreate/CreateQRCodeVC.h"

void registerQRCreateScreens() {
    registerScreenClass<CategoryVC>(QStringLiteral("CategoryVC"));
    registerScreenClass<CreateQRCodeVC>(QStringLiteral("CreateQRCodeVC"));
}
